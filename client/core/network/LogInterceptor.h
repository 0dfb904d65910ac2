#pragma once

#include "core/network/TransportError.h"

#include <functional>

// Writes request, response and error lines to the diagnostic console, with
// credentials masked.
class LogInterceptor
{
public:
    using Sink = std::function<void(const QString &line)>;

    static constexpr const char *mask = "******";

    static void onRequest(const ApiRequest &request);
    static void onResponse(const ApiRequest &request, const ApiResponse &response);
    static void onError(const TransportError &error);

    // The lines go to qDebug() unless a sink is set (tests capture them).
    static void setSink(Sink sink);

    // Helpers exposed for the tests of the masking rules.
    static QJsonValue maskedBody(const QJsonValue &body);
    // The same fields masked, in the same order.
    static OrderedJsonObject maskedBody(const OrderedJsonObject &body);
    static bool issuesToken(const QString &path);
};
