#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QTableWidget;

// The fee comparison of the account list: what one trade of tradeAmount yuan, and tradeCount of them a year, cost at
// the normal, VIP and senior-VIP rates, and what the two VIP tiers save against the normal one.
class FeeComparisonTable : public QWidget
{
    Q_OBJECT
public:
    struct Row
    {
        QString label;
        double rate = 0.0; // per ten thousand
        double singleFee = 0.0;
        double annualFee = 0.0;
        std::optional<double> saving; // none for the normal tier
    };

    FeeComparisonTable(QMap<QString, double> rates, double tradeAmount = 1000000.0, int tradeCount = 100,
                       QWidget *parent = nullptr);

    // The three rows; a tier missing from rates uses its listed rate (5.5, 2.5, 0.85).
    static QList<Row> rows(const QMap<QString, double> &rates, double tradeAmount, int tradeCount);

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table;
};
