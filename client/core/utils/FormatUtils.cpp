/*
 * formatGrouped writes a fixed number of decimals with comma thousands groups and a leading minus.
 * formatMoney and formatPercent reuse the same sign rule. Non-finite input gives "-".
 */
#include "core/utils/FormatUtils.h"

#include <QRegularExpression>

#include <cmath>

QString FormatUtils::formatGrouped(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    QString digits = QString::number(std::abs(value), 'f', decimals);
    // A value that rounds to zero carries no sign ("-0.000" would read as a loss).
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    const qsizetype point = digits.indexOf(u'.');
    const qsizetype integerEnd = point < 0 ? digits.size() : point;
    // For 1234567.891 with 2 decimals the digits are "1234567.89" with the point at 7. Commas go
    // in at 4 and then at 1, giving "1,234,567.89".
    for (qsizetype i = integerEnd - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return negative ? QStringLiteral("-") + digits : digits;
}

QString FormatUtils::formatMoney(double yuan, int decimals)
{
    const QString grouped = formatGrouped(yuan, decimals);
    if (grouped == QStringLiteral("-"))
        return grouped;
    // The minus goes before the currency sign, so -5 with 2 decimals gives "-¥5.00".
    if (grouped.startsWith(u'-'))
        return QStringLiteral("-¥") + grouped.mid(1);
    return QStringLiteral("¥") + grouped;
}

QString FormatUtils::formatPercent(double percent, int decimals)
{
    if (!std::isfinite(percent))
        return QStringLiteral("-");
    QString text = QString::number(percent, 'f', decimals);
    // With 2 decimals, -0.001 rounds to "-0.00", loses its minus and prints "0.00%".
    if (text.startsWith(u'-') && !text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.remove(0, 1);
    return text + QStringLiteral("%");
}

QString FormatUtils::profitColorName(double value)
{
    // Zero takes the same colour as a gain.
    return value >= 0 ? profitRed() : profitGreen();
}
