#include "Token.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <stdexcept>

namespace brindlow::service {

std::string base64UrlEncode(std::string_view bytes)
{
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING)
            != 0
        || end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), digest, &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

TokenSigner::TokenSigner(std::string secret)
    : m_secret(std::move(secret))
{
    if (m_secret.size() < 16)
        throw std::invalid_argument("the token secret must be at least 16 bytes");
}

std::string TokenSigner::sign(const TokenClaims& claims) const
{
    static const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    nlohmann::json payload{{"id", claims.id},     {"userName", claims.userName}, {"gold", claims.gold},
                           {"points", claims.points}, {"sub", std::to_string(claims.id)},
                           {"iat", claims.issuedAt}, {"exp", claims.expiresAt}};
    if (claims.phone)
        payload["phone"] = *claims.phone;
    std::string signingInput = header + "." + base64UrlEncode(payload.dump());
    const std::string signature = base64UrlEncode(hmacSha256(m_secret, signingInput));
    return signingInput + "." + signature;
}

VerifiedToken TokenSigner::verify(std::string_view token, std::int64_t nowSeconds) const
{
    VerifiedToken result;
    const auto firstDot = token.find('.');
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos)
        return result;

    const auto headerJson = base64UrlDecode(token.substr(0, firstDot));
    const auto signature = base64UrlDecode(token.substr(secondDot + 1));
    if (!headerJson || !signature)
        return result;
    const auto header = nlohmann::json::parse(*headerJson, nullptr, false);
    // Only HS256 is accepted: a token may not choose its own algorithm ("none" included).
    if (!header.is_object() || header.value("alg", "") != "HS256")
        return result;

    const std::string expected = hmacSha256(m_secret, token.substr(0, secondDot));
    if (signature->size() != expected.size()
        || sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        result.check = TokenCheck::badSignature;
        return result;
    }

    const auto payloadJson = base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!payloadJson)
        return result;
    const auto payload = nlohmann::json::parse(*payloadJson, nullptr, false);
    if (!payload.is_object())
        return result;
    const auto id = payload.find("id");
    const auto exp = payload.find("exp");
    if (id == payload.end() || !id->is_number_integer() || exp == payload.end() || !exp->is_number_integer())
        return result;
    if (exp->get<std::int64_t>() <= nowSeconds) {
        result.check = TokenCheck::expired;
        return result;
    }
    result.check = TokenCheck::valid;
    result.userId = id->get<std::int64_t>();
    return result;
}

} // namespace brindlow::service
