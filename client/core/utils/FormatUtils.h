#pragma once

#include <QString>

// Money and rates as every page shows them: "¥" with thousands separators and exactly three decimals, a minus sign
// before the symbol; rates with two decimals and "%"; profit red from zero up, green below zero.
class FormatUtils
{
public:
    FormatUtils() = delete;

    // 1234.5 -> "¥1,234.500"; -1 -> "-¥1.000"; a value that rounds to zero shows no sign. Non-finite values -> "-".
    static QString formatMoney(double yuan, int decimals = 3);
    // 12.345 -> "12.35%"; the value is already in percent.
    static QString formatPercent(double percent, int decimals = 2);
    // Digits with thousands separators and a fixed number of decimals, no symbol: 1234.5 -> "1,234.50" (2 decimals).
    static QString formatGrouped(double value, int decimals);

    // Colour names for profit figures (usable in style sheets and QColor).
    static QString profitColorName(double value);
    static QString profitRed() { return QStringLiteral("#E53935"); }
    static QString profitGreen() { return QStringLiteral("#2E7D32"); }
};
