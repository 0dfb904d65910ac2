#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Where the client starts, decided from the stored sign-in token alone; the service checks the signature later.
struct SplashDecision
{
    QString route; // "/dashboard" or "/auth/login"
    bool clearToken = false; // an expired or unreadable token is removed

    bool operator==(const SplashDecision &) const = default;

    static SplashDecision decide(const std::optional<QString> &token, const QDateTime &now);
};
