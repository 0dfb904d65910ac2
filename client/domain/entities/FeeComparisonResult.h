#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

// The service's fee comparison: rate per ten thousand by tier key ("normal", "vip25", "vip085"; others are kept).
struct FeeComparisonResult
{
    QMap<QString, double> rates;

    // Reads the envelope's data: a JSON object of numbers. Raises FormatException otherwise.
    static FeeComparisonResult fromJson(const QJsonValue &json);

    bool operator==(const FeeComparisonResult &) const = default;
};
