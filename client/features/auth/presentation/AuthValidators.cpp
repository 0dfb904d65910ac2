/*
 * Holds the field checks used by the sign-in page, the registration page and the set-password
 * dialog. Each check tests for empty text first and then for format, and returns the first message
 * that applies, so a field shows one error at a time. Only the code check of the registration page
 * trims its input. The other checks test the text as given, and the dialogs and pages trim the
 * values afterwards when they build events.
 */
#include "features/auth/presentation/AuthValidators.h"

#include <QRegularExpression>

namespace {

// A fresh QRegularExpression is compiled on every call, and the pattern must be Latin-1 text.
bool matches(const QString &text, const char *pattern)
{
    const QRegularExpression expression(QString::fromLatin1(pattern));
    return expression.match(text).hasMatch();
}

bool hasLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        // Only ASCII letters count here, so a password made of digits and accented or CJK letters
        // still fails the letter check.
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

bool hasDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool badLength(const QString &text)
{
    // QString::size counts UTF-16 units: "abc12" (5) and 21 characters both fail, while 6 through
    // 20 pass.
    return text.size() < 6 || text.size() > 20;
}

} // namespace

bool AuthValidators::isPhone(const QString &text)
{
    // Exactly 11 ASCII digits with a leading 1: "13800138000" passes, while "+8613800138000" and
    // "1380013800" fail.
    return matches(text, "^1[0-9]{10}$");
}

bool AuthValidators::isEmail(const QString &text)
{
    return matches(text, "^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$");
}

AuthValidators::Message AuthValidators::loginPhone(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入手机号");
    if (!isPhone(text))
        return QStringLiteral("请输入正确的11位手机号");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::loginAccount(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入手机号或邮箱");
    if (!isPhone(text) && !isEmail(text))
        return QStringLiteral("请输入正确的手机号或邮箱");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::loginCode(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入验证码");
    // This check does not trim, so " 123456" fails here, whereas registerCode accepts it.
    if (!matches(text, "^[0-9]{6}$"))
        return QStringLiteral("验证码为6位数字");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::loginPassword(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    if (badLength(text))
        return QStringLiteral("密码长度为6-20位");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::registerPhone(const QString &text)
{
    return loginPhone(text);
}

AuthValidators::Message AuthValidators::registerEmail(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入邮箱");
    if (!isEmail(text))
        return QStringLiteral("请输入正确的邮箱格式");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::registerCode(const QString &text)
{
    // The code is trimmed first, so " 123456 " passes.
    const QString code = text.trimmed();
    if (code.isEmpty())
        return QStringLiteral("请输入验证码");
    if (!matches(code, "^[0-9]{6}$"))
        return QStringLiteral("验证码为6位数字");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::_strongPassword(const QString &text, const QString &empty)
{
    // The checks run in this order and the first failure wins: "abcdef" passes the length and
    // letter checks and gets the missing-digit message, and "abc" gets the length message even
    // though it also has no digit.
    if (text.isEmpty())
        return empty;
    if (badLength(text))
        return QStringLiteral("密码长度为6-20位");
    if (!hasLetter(text))
        return QStringLiteral("密码需含至少一个字母");
    if (!hasDigit(text))
        return QStringLiteral("密码需含至少一个数字");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::registerPassword(const QString &text)
{
    return _strongPassword(text, QStringLiteral("请设置密码"));
}

AuthValidators::Message AuthValidators::registerConfirmation(const QString &text, const QString &password)
{
    if (text.isEmpty())
        return QStringLiteral("请确认密码");
    if (text != password.trimmed())
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::setPasswordCode(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入验证码");
    return std::nullopt;
}

AuthValidators::Message AuthValidators::newPassword(const QString &text)
{
    return _strongPassword(text, QStringLiteral("请输入新密码"));
}

AuthValidators::Message AuthValidators::newPasswordConfirmation(const QString &text, const QString &newPassword)
{
    if (text.isEmpty())
        return QStringLiteral("请确认密码");
    // The comparison is exact, so a trailing space in only one of the two fields counts as a
    // mismatch.
    if (text != newPassword)
        return QStringLiteral("两次密码不一致");
    return std::nullopt;
}
