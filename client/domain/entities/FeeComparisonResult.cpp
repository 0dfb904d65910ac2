/*
 * Converts the envelope's data object into tier rates. If any member is not a number, the whole
 * answer is rejected instead of that tier being dropped.
 */
#include "domain/entities/FeeComparisonResult.h"

#include "core/error/AppException.h"

#include <QJsonObject>

FeeComparisonResult FeeComparisonResult::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("费率对比数据格式错误：data 不是JSON对象"));
    FeeComparisonResult result;
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble())
            throw FormatException(QStringLiteral("费率对比数据格式错误：%1 不是数值").arg(it.key()));
        // QMap keeps its keys sorted, so tiers come out in key order.
        result.rates.insert(it.key(), it.value().toDouble());
    }
    return result;
}
