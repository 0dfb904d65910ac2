/*
 * Builds a User from a token payload's claims with strict checks. Each required claim must be
 * present with the right JSON type, and any failure raises FormatException naming the key and the
 * expected kind. Integer claims go through requiredInteger and text claims through requiredText;
 * phone alone is optional.
 */
#include "domain/entities/User.h"

#include "core/error/AppException.h"

#include <cmath>

namespace {

[[noreturn]] void unreadable(const QString &key, const char *expected)
{
    throw FormatException(QStringLiteral("字段 %1 缺失或不是%2").arg(key, QString::fromUtf8(expected)));
}

qint64 requiredInteger(const QJsonObject &payload, const QString &key)
{
    const QJsonValue value = payload.value(key);
    if (!value.isDouble())
        unreadable(key, "整数");
    const double number = value.toDouble();
    // A JSON number of 2^53 or more cannot be an exact claim; a fraction is not a count.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        unreadable(key, "整数");
    // Example: 3.5 fails the trunc test, 1e300 fails the bound and -42 passes. Within ±2^53 every
    // whole double converts to qint64 exactly.
    return qint64(number);
}

QString requiredText(const QJsonObject &payload, const QString &key)
{
    const QJsonValue value = payload.value(key);
    if (!value.isString())
        unreadable(key, "文本");
    return value.toString();
}

} // namespace

User User::fromPayload(const QJsonObject &payload)
{
    User user;
    user.id = requiredInteger(payload, QStringLiteral("id"));
    user.userName = requiredText(payload, QStringLiteral("userName"));
    const QJsonValue phone = payload.value(QLatin1String("phone"));
    // An absent or null phone leaves the field empty, but a number or an object there is refused.
    if (phone.isString())
        user.phone = phone.toString();
    else if (!phone.isUndefined() && !phone.isNull())
        unreadable(QStringLiteral("phone"), "文本");
    user.gold = requiredInteger(payload, QStringLiteral("gold"));
    user.points = requiredInteger(payload, QStringLiteral("points"));
    user.sub = requiredText(payload, QStringLiteral("sub"));
    user.iat = requiredInteger(payload, QStringLiteral("iat"));
    user.exp = requiredInteger(payload, QStringLiteral("exp"));
    return user;
}
