/*
 * Returns build-time values: compilation stops unless both macros are defined, their texts are
 * decoded as UTF-8 on each call, and the version is a fixed literal.
 */
#include "core/config/BuildSettings.h"

#ifndef BRINDLOW_WEBSITE_URL
#error "BRINDLOW_WEBSITE_URL must be set by the build"
#endif
#ifndef BRINDLOW_SUPPORT_CONTACT
#error "BRINDLOW_SUPPORT_CONTACT must be set by the build"
#endif

QString BuildSettings::appVersion()
{
    return QStringLiteral("1.0.7");
}

QUrl BuildSettings::websiteUrl()
{
    return QUrl(QString::fromUtf8(BRINDLOW_WEBSITE_URL));
}

QString BuildSettings::supportContact()
{
    return QString::fromUtf8(BRINDLOW_SUPPORT_CONTACT);
}
