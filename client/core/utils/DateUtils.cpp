#include "core/utils/DateUtils.h"

#include <QDateTime>

namespace {
// The span of instants the journal's dates are defined on: ±100,000,000 days around 1970.
constexpr qint64 maxMilliseconds = 8'640'000'000'000'000LL;
}

QString DateUtils::formatUnixTimestamp(qint64 milliseconds)
{
    if (milliseconds > maxMilliseconds || milliseconds < -maxMilliseconds)
        return QStringLiteral("无效时间");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
    if (!local.isValid())
        return QStringLiteral("无效时间");
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
