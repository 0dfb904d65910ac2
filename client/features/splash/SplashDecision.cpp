#include "features/splash/SplashDecision.h"

#include "core/utils/TokenPayload.h"

#include <QJsonValue>

#include <cmath>

namespace {
const QString kLogin = QStringLiteral("/auth/login");
const QString kDashboard = QStringLiteral("/dashboard");
// The widest instant range the client represents anywhere: ±8.64e15 ms around 1970.
constexpr double kMaxSeconds = 8.64e12;
} // namespace

SplashDecision SplashDecision::decide(const std::optional<QString> &token, const QDateTime &now)
{
    if (!token || token->isEmpty())
        return {kLogin, false};

    const TokenPayload::Outcome outcome = TokenPayload::read(*token);
    // A token that is not even three parts is left alone: it is not ours to judge, and the next sign-in overwrites it.
    if (outcome.error == TokenPayload::Error::NotThreeParts || outcome.error == TokenPayload::Error::Empty)
        return {kLogin, false};
    if (!outcome.payload)
        return {kLogin, true};

    const QJsonObject &payload = *outcome.payload;
    if (!payload.contains(QLatin1String("exp")))
        return {kDashboard, false};

    const QJsonValue exp = payload.value(QLatin1String("exp"));
    if (!exp.isDouble())
        return {kLogin, true};
    const double seconds = std::trunc(exp.toDouble());
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSeconds)
        return {kLogin, true};

    const qint64 expiresAtMs = static_cast<qint64>(seconds) * 1000;
    if (expiresAtMs > now.toMSecsSinceEpoch())
        return {kDashboard, false};
    return {kLogin, true};
}
