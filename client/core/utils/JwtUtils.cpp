/*
 * Turns a sign-in token into its JSON payload and then into a User. TokenPayload::read does the
 * decoding. Each failure is logged to the debug console and answered with an empty optional
 * instead of being raised.
 */
#include "core/utils/JwtUtils.h"

#include "core/error/AppException.h"
#include "core/utils/TokenPayload.h"

#include <QDebug>
#include <QJsonDocument>

std::optional<QJsonObject> JwtUtils::parsePayload(const QString &token)
{
    const TokenPayload::Outcome outcome = TokenPayload::read(token);
    switch (outcome.error) {
    case TokenPayload::Error::None:
        return outcome.payload;
    case TokenPayload::Error::Empty:
        qDebug().noquote() << QStringLiteral("JWT解析失败：token为空");
        return std::nullopt;
    // A token without exactly three parts is turned away without any log line.
    case TokenPayload::Error::NotThreeParts:
        return std::nullopt;
    case TokenPayload::Error::Base64:
    case TokenPayload::Error::Utf8:
    case TokenPayload::Error::Json:
        qDebug().noquote() << QStringLiteral("JWT解析失败（格式错误）：") + outcome.errorMessage;
        return std::nullopt;
    case TokenPayload::Error::NotObject:
        break;
    }
    // Reached only for NotObject, which breaks out of the switch.
    qDebug().noquote() << QStringLiteral("JWT解析失败: ") + outcome.errorMessage;
    return std::nullopt;
}

std::optional<User> JwtUtils::parseUserFromToken(const QString &token)
{
    const auto payload = parsePayload(token);
    if (!payload) {
        qDebug().noquote() << QStringLiteral("加载 token 失败");
        return std::nullopt;
    }
    qDebug().noquote() << QStringLiteral("payload = ")
                              + QString::fromUtf8(QJsonDocument(*payload).toJson(QJsonDocument::Compact));
    // Only AppException is caught here; anything else User::fromPayload raises goes on to the
    // caller.
    try {
        return User::fromPayload(*payload);
    } catch (const AppException &error) {
        qDebug().noquote() << QStringLiteral("jwt 解析User失败: ") + error.message();
        return std::nullopt;
    }
}
