#include "Passwords.h"

#include "JsonBody.h"

#include <sodium.h>

#include <stdexcept>

namespace brindlow::service {

std::optional<std::string> passwordRuleViolation(std::string_view password)
{
    const std::size_t length = utf8Length(password);
    if (length == 0)
        return std::string("请设置密码");
    if (length < kPasswordMinChars || length > kPasswordMaxChars)
        return std::string("密码长度为6-20位");
    bool letter = false;
    bool digit = false;
    for (char c : password) {
        letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        digit = digit || (c >= '0' && c <= '9');
    }
    if (!letter)
        return std::string("密码需含至少一个字母");
    if (!digit)
        return std::string("密码需含至少一个数字");
    for (unsigned char c : password)
        if (c < 0x20 || c == 0x7F)
            return std::string("密码不能包含控制字符");
    return std::nullopt;
}

std::string hashPassword(std::string_view password)
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password)
{
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void burnPasswordVerification(std::string_view password)
{
    static const std::string dummy = hashPassword("brindlow-dummy-password-1");
    (void)verifyPassword(dummy, password);
}

} // namespace brindlow::service
