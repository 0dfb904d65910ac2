#pragma once

#include <QString>
#include <QUrl>

// Values fixed per build (CMake cache variables), so self-hosters can rebrand without touching code.
class BuildSettings
{
public:
    BuildSettings() = delete;

    // The installed client version that the service's minimum version is compared against.
    static QString appVersion();
    static QUrl websiteUrl();
    static QString supportContact();
};
