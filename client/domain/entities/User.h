#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// The signed-in user as the token describes them. Built only from a token payload.
struct User
{
    qint64 id = 0;
    QString userName;
    std::optional<QString> phone;
    qint64 gold = 0;
    qint64 points = 0;
    QString sub;
    qint64 iat = 0;  // seconds since 1970, issued at
    qint64 exp = 0;  // seconds since 1970, expiry

    // Raises FormatException when a required claim is missing or of another type (a fractional "exp" included).
    static User fromPayload(const QJsonObject &payload);

    bool operator==(const User &) const = default;
};

Q_DECLARE_METATYPE(User)
