#pragma once

#include "core/network/ApiTypes.h"

#include <QString>
#include <QUrl>

#include <chrono>

// Where the journal service lives and how long the shared client waits for it.
class ApiConfig
{
public:
    ApiConfig() = delete;

    // The build's base URL unless BRINDLOW_API_BASE_URL is set in the environment;
    // read once, at first demand. Never ends with "/".
    static QString baseUrl();
    static void setBaseUrlForTesting(const QString &url);

    // base URL + path + "?" + the present query values, each percent-encoded.
    static QUrl buildUrl(const QString &path, const QueryParams &query = {});

    static std::chrono::milliseconds connectTimeout();
    static std::chrono::milliseconds receiveTimeout();
    static void setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds receive);
};
