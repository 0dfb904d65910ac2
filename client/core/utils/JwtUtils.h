#pragma once

#include "domain/entities/User.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Reads the sign-in token's payload and the user it describes. Neither the signature nor the expiry is checked: the
// service checks the signature on every request, the splash judges the expiry.
class JwtUtils
{
public:
    JwtUtils() = delete;

    static std::optional<QJsonObject> parsePayload(const QString &token);
    static std::optional<User> parseUserFromToken(const QString &token);
};
