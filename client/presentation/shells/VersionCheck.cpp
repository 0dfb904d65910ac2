/*
 * Compares dotted version strings piece by piece, and reads the minimum required version out of a
 * service answer; the shell's version check uses the two together.
 */
#include "presentation/shells/VersionCheck.h"

#include "core/network/ApiTypes.h"

#include <QJsonObject>
#include <QStringList>

namespace {
// A missing or unparsable piece counts as 0, so "1.2" and "1.2.0" compare equal, and so do "1.x"
// and "1.0".
qint64 piece(const QStringList &pieces, int index)
{
    if (index >= pieces.size())
        return 0;
    bool ok = false;
    const qint64 value = pieces.at(index).trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}
} // namespace

bool VersionCheck::isOutdated(const QString &installed, const QString &required)
{
    const QStringList mine = installed.split(QLatin1Char('.'));
    const QStringList wanted = required.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const qint64 a = piece(mine, i);
        const qint64 b = piece(wanted, i);
        // The first piece that differs decides: installed 1.10.0 against required 1.9.5 stops at
        // 10 against 9 and is not outdated.
        if (a != b)
            return a < b;
    }
    return false;
}

std::optional<QString> VersionCheck::requiredVersion(const ApiResponse &response, const QString &installed)
{
    if (response.status != 200 || !response.body || !response.body->isObject())
        return std::nullopt;
    const QJsonValue data = response.body->toObject().value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull() || !data.isObject())
        return std::nullopt;
    const QJsonValue version = data.toObject().value(QLatin1String("minRequiredVersion"));
    // A missing version gives back the installed one, which isOutdated then finds not outdated.
    if (version.isUndefined() || version.isNull())
        return installed;
    if (!version.isString())
        return std::nullopt;
    return version.toString();
}
