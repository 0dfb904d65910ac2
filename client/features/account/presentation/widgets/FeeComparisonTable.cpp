/*
 * Builds a read-only four-column table that compares trading fees across three rate tiers. The
 * constructor takes its figures from the static rows(), then turns each Row into formatted cells.
 * rows() needs no widget, so the arithmetic can be checked on its own. Every saving is measured
 * against the first tier.
 */
#include "features/account/presentation/widgets/FeeComparisonTable.h"

#include "core/utils/FormatUtils.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

FeeComparisonTable::FeeComparisonTable(QMap<QString, double> rates, double tradeAmount, int tradeCount,
                                       QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("feeComparisonTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    // Rows are computed before sizing, so the row count always matches the tiers listed in rows().
    const QList<Row> list = rows(rates, tradeAmount, tradeCount);
    m_table->setColumnCount(4);
    m_table->setRowCount(int(list.size()));
    // The third header carries the trade count, e.g. 100 gives "全年费用（100次）".
    m_table->setHorizontalHeaderLabels({QStringLiteral("费率类型"), QStringLiteral("单次费用"),
                                        QStringLiteral("全年费用（%1次）").arg(tradeCount),
                                        QStringLiteral("相比普通用户节省")});
    m_table->verticalHeader()->hide();
    // Together with the next two lines, this makes the table display-only: no editing, no
    // selection and no keyboard focus.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px 6px; }"));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int r = 0; r < list.size(); ++r) {
        const Row &row = list.at(r);
        // Column 0 is left-aligned and the others are centred. An invalid (default) colour leaves
        // the item's foreground untouched.
        auto set = [&](int column, const QString &text, const QColor &colour = QColor()) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter));
            if (colour.isValid())
                item->setForeground(colour);
            m_table->setItem(r, column, item);
        };
        set(0, row.label);
        set(1, FormatUtils::formatMoney(row.singleFee));
        set(2, FormatUtils::formatMoney(row.annualFee));
        // The first tier has no saving and shows "-"; every other saving is drawn in green.
        if (row.saving)
            set(3, FormatUtils::formatMoney(*row.saving), QColor(QStringLiteral("#2E7D32")));
        else
            set(3, QStringLiteral("-"));
    }
}

QList<FeeComparisonTable::Row> FeeComparisonTable::rows(const QMap<QString, double> &rates, double tradeAmount,
                                                        int tradeCount)
{
    // Order matters here: the first entry is the baseline that later rows are compared with.
    const struct
    {
        const char16_t *label;
        const char *key;
        double fallback;
    } tiers[] = {{u"普通用户（万5.5）", "normal", 5.5}, {u"VIP用户（万2.5）", "vip25", 2.5},
                 {u"高级VIP（万0.85）", "vip085", 0.85}};
    QList<Row> result;
    for (const auto &tier : tiers) {
        Row row;
        row.label = QString::fromUtf16(tier.label);
        // A key missing from rates falls back to the tier's listed rate.
        row.rate = rates.value(QString::fromLatin1(tier.key), tier.fallback);
        // Rates are per ten thousand. With the defaults, 5.5 / 10000 × 1,000,000 = 550 per trade
        // and 55,000 for 100 trades. VIP 2.5 gives 250 and 25,000, saving 30,000.
        row.singleFee = row.rate / 10000.0 * tradeAmount;
        row.annualFee = row.singleFee * tradeCount;
        // Compared with result.first(), not the previous row: for 0.85 the fees are 85 and 8,500,
        // and the saving is 55,000 − 8,500 = 46,500.
        if (!result.isEmpty())
            row.saving = result.first().annualFee - row.annualFee;
        result.append(row);
    }
    return result;
}
