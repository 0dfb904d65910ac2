#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

struct ApiResponse;

// The minimum-version rule of the shell: the service names the lowest client version it still accepts.
class VersionCheck
{
public:
    VersionCheck() = delete;

    // Numeric comparison of the first three dot-separated pieces; a piece that is not a decimal integer, or is
    // missing, counts as 0; later pieces are ignored.
    static bool isOutdated(const QString &installed, const QString &required);

    // The required version named by a "/app/version" answer: data's "minRequiredVersion", the installed version
    // when data does not name one. Empty when the answer says nothing usable (no data, not status 200, a body
    // that is not an object, a version that is not a text): the check then ends silently.
    static std::optional<QString> requiredVersion(const ApiResponse &response, const QString &installed);
};
