/*
 * Resolves the server base URL once, from the environment variable when it is set and non-empty,
 * else from the build macro, and joins it with request paths and query parameters. Both timeouts
 * default to 15 s, and the testing setters can override the URL and the timeouts.
 */
#include "core/network/ApiConfig.h"

#include <QtGlobal>

namespace {
std::optional<QString> &baseUrlSlot()
{
    static std::optional<QString> slot;
    return slot;
}

// Strips every trailing slash, e.g. "x/api//" becomes "x/api", so a path starting with '/' is not
// doubled when joined.
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::chrono::milliseconds g_connectTimeout = std::chrono::seconds(15);
std::chrono::milliseconds g_receiveTimeout = std::chrono::seconds(15);
}  // namespace

QString ApiConfig::baseUrl()
{
    auto &slot = baseUrlSlot();
    if (!slot) {
        const QString fromEnvironment = qEnvironmentVariable("BRINDLOW_API_BASE_URL");
        slot = withoutTrailingSlash(fromEnvironment.isEmpty() ? QStringLiteral(BRINDLOW_API_BASE_URL) : fromEnvironment);
    }
    return *slot;
}

void ApiConfig::setBaseUrlForTesting(const QString &url)
{
    baseUrlSlot() = withoutTrailingSlash(url);
}

QUrl ApiConfig::buildUrl(const QString &path, const QueryParams &query)
{
    QByteArray encodedQuery;
    // Parameters without a value are dropped, e.g. {page: "2", q: none} gives "page=2". Keys and
    // values are percent-encoded here, and no separator is added between the base and the path.
    for (const auto &[key, value] : query) {
        if (!value)
            continue;
        if (!encodedQuery.isEmpty())
            encodedQuery += '&';
        encodedQuery += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(*value);
    }
    QUrl url(baseUrl() + path, QUrl::StrictMode);
    if (!encodedQuery.isEmpty())
        url.setQuery(QString::fromLatin1(encodedQuery), QUrl::StrictMode);
    return url;
}

std::chrono::milliseconds ApiConfig::connectTimeout()
{
    return g_connectTimeout;
}

std::chrono::milliseconds ApiConfig::receiveTimeout()
{
    return g_receiveTimeout;
}

void ApiConfig::setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
{
    g_connectTimeout = connect;
    g_receiveTimeout = receive;
}
