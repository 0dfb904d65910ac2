// Money and rate texts shared by every page.
#include "core/utils/FormatUtils.h"

#include <QTest>

#include <limits>

class FormatUtilsTest : public QObject
{
    Q_OBJECT

private slots:
    void money_data();
    void money();
    void percent_data();
    void percent();
    void profitColour();
};

// Money text has the currency sign, thousands separators and three decimals, with a minus placed
// before the sign; NaN becomes a single dash.
void FormatUtilsTest::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << 1234.5 << "¥1,234.500";
    QTest::newRow("minus before the symbol") << -1.0 << "-¥1.000";
    QTest::newRow("millions") << 10000000.0 / 1000 * 1000 << "¥10,000,000.000";
    // Rounding to three decimals can carry into a new group: 999.9996 becomes 1000.000 and so
    // gains a separator.
    QTest::newRow("exactly three digits") << 999.9996 << "¥1,000.000";
    QTest::newRow("below a thousand") << 550.0 << "¥550.000";
    // -0.0004 rounds to zero, and zero is printed without a minus.
    QTest::newRow("rounds to zero: no sign") << -0.0004 << "¥0.000";
    QTest::newRow("negative grouped") << -1234567.891 << "-¥1,234,567.891";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "-";
}

void FormatUtilsTest::money()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatUtils::formatMoney(value), text);
}

void FormatUtilsTest::percent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Percent text has two decimals, so 12.345 rounds to 12.35, and -0.001 rounds to an unsigned
    // 0.00.
    QTest::newRow("two decimals") << 12.345 << "12.35%";
    QTest::newRow("negative") << -3.5 << "-3.50%";
    QTest::newRow("negative zero") << -0.001 << "0.00%";
}

void FormatUtilsTest::percent()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatUtils::formatPercent(value), text);
}

void FormatUtilsTest::profitColour()
{
    // Zero counts with gains and gets red; any negative value, even -0.01, gets green.
    QCOMPARE(FormatUtils::profitColorName(0.0), FormatUtils::profitRed());
    QCOMPARE(FormatUtils::profitColorName(12.0), FormatUtils::profitRed());
    QCOMPARE(FormatUtils::profitColorName(-0.01), FormatUtils::profitGreen());
    QVERIFY(FormatUtils::profitRed() != FormatUtils::profitGreen());
}

QTEST_GUILESS_MAIN(FormatUtilsTest)
#include "tst_format_utils.moc"
