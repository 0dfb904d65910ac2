// The shared data table: empty view, the width rule, zebra rows, header widgets and widgets built only near view.
#include "shared/table/FluentTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <numeric>

namespace {

// Builds a text-only column whose cells read "<header>-<row>", so column B, row 2 reads "B-2";
// passing std::nullopt leaves the width absent.
FluentTableColumn textColumn(const QString &header, std::optional<int> width)
{
    FluentTableColumn column;
    column.header = header;
    column.width = width;
    column.cellBuilder = [header](int row) { return FluentCell{QStringLiteral("%1-%2").arg(header).arg(row)}; };
    return column;
}

// Sizes the table so that its viewport is exactly `width` wide.
void setViewportWidth(FluentTable &table, int width)
{
    // Resizes in two passes. The first guess is measured after events run, because the frame,
    // header and scroll bars take an unknown share of the widget. The second resize then adds the
    // measured shortfall: if a viewport of 598 comes out for 600, the delta of 2 is added.
    table.resize(width + 2, 400);
    QCoreApplication::processEvents();
    const int delta = width - table.view()->viewport()->width();
    table.resize(table.width() + delta, 400);
    QCoreApplication::processEvents();
}

} // namespace

class FluentTableTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyData();
    void widths_data();
    void widths();
    void zebraRowsAndHeader();
    void headerWidgetAndHover();
    void thousandsOfRowsBuildOnlyVisibleWidgets();
};

// With columns but zero rows the table shows its default empty label instead of the view, and the
// header is hidden with the view.
void FluentTableTest::emptyData()
{
    FluentTable table;
    table.setColumns({textColumn("A", 100)}, 0);
    table.show();
    QVERIFY(table.isShowingEmptyView());
    auto *label = qobject_cast<QLabel *>(table.emptyView());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("暂无数据"));
    QVERIFY(label->isVisible());
    // No header without rows.
    QVERIFY(!table.view()->isVisible());

    // A custom empty view replaces the default and is visible at once while there are still no
    // rows. Setting two rows then hides it and shows the view.
    auto *own = new QLabel(QStringLiteral("暂无账户数据"));
    table.setEmptyView(own);
    QCOMPARE(table.emptyView(), own);
    QVERIFY(own->isVisible());

    table.setRowCount(2);
    QVERIFY(!table.isShowingEmptyView());
    QVERIFY(table.view()->isVisible());
}

void FluentTableTest::widths_data()
{
    QTest::addColumn<QList<int>>("widths"); // 0: absent
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("surplus shared equally") << QList<int>{100, 100, 0} << 600 << QList<int>{193, 193, 214};
    // Fixed widths that add up to more than the viewport are kept unchanged and the table scrolls
    // instead. An exact fit is also left untouched.
    QTest::newRow("too wide keeps the sum") << QList<int>{500, 500} << 600 << QList<int>{500, 500};
    QTest::newRow("exact fit") << QList<int>{300, 300} << 600 << QList<int>{300, 300};
}

void FluentTableTest::widths()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, available);
    QFETCH(QList<int>, expected);

    QList<FluentTableColumn> columns;
    for (int w : widths)
        columns << textColumn(QString::number(w), w ? std::optional<int>(w) : std::nullopt);
    FluentTable table;
    // Three rows, so the view rather than the empty view is shown and its viewport can be
    // measured.
    table.setColumns(columns, 3);
    table.show();
    setViewportWidth(table, available);
    // Guards the sizing helper, since every expected width depends on this exact viewport width.
    QCOMPARE(table.view()->viewport()->width(), available);

    QList<int> actual;
    for (int i = 0; i < widths.size(); ++i)
        actual << table.view()->columnWidth(i);
    // (600 - 320) / 3 = 93 each, the 1 pixel left over goes to the last column.
    QCOMPARE(actual, expected);
    // The horizontal bar is expected to be visible in every row, but it only gets a range when the
    // widths add up to more than the viewport. For example, 1000 against 600 scrolls, while 600
    // against 600 does not.
    QScrollBar *bar = table.view()->horizontalScrollBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->maximum() > 0, std::accumulate(expected.begin(), expected.end(), 0) > available);
}

void FluentTableTest::zebraRowsAndHeader()
{
    FluentTable table;
    // The row height set before setColumns applies both to the header and to each row.
    table.setRowHeight(40);
    table.setColumns({textColumn("A", 200), textColumn("B", 200)}, 3);
    table.show();
    setViewportWidth(table, 400);
    QCOMPARE(table.header()->height(), 40);
    QCOMPARE(table.view()->rowHeight(1), 40);
    QCOMPARE(table.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("A"));
    // Header texts are centred.
    QCOMPARE(table.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(table.model()->index(2, 1).data().toString(), QStringLiteral("B-2"));

    // What is painted, sampled at the right end of each row's second cell, away from the text.
    const QImage image = table.view()->viewport()->grab().toImage();
    // The grab is in device pixels, so logical points inside a cell are scaled by this ratio
    // before sampling.
    const qreal ratio = image.devicePixelRatio();
    // Samples 12 pixels in from the right edge of column 1, halfway down, where the short "B-n"
    // text does not reach.
    auto colourAt = [&](int row) {
        const QRect cell = table.view()->visualRect(table.model()->index(row, 1));
        return image.pixelColor(QPoint(cell.right() - 12, cell.center().y()) * ratio).name();
    };
    // Even rows are painted white and odd rows a light grey.
    QCOMPARE(colourAt(0), QStringLiteral("#ffffff"));
    QCOMPARE(colourAt(1), QStringLiteral("#fafafa"));
    QCOMPARE(colourAt(2), QStringLiteral("#ffffff"));
}

void FluentTableTest::headerWidgetAndHover()
{
    QList<int> hovered;
    FluentTableColumn check;
    check.width = 50;
    // A header builder places a widget into the section, and the model's header text for that
    // column stays empty.
    check.headerBuilder = [](QWidget *parent) { return new QCheckBox(parent); };
    check.widgetBuilder = [](int row, QWidget *parent) {
        auto *button = new QPushButton(QStringLiteral("行%1").arg(row), parent);
        return button;
    };
    FluentTable table;
    table.setOnRowHover([&hovered](int row) { hovered << row; });
    table.setColumns({check, textColumn("A", 100)}, 2);
    table.show();
    setViewportWidth(table, 300);

    auto *box = qobject_cast<QCheckBox *>(table.headerWidget(0));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(table.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());
    // Section 0 in the header's own coordinates; the checkbox must lie wholly inside it.
    const QRect section(table.header()->sectionViewportPosition(0), 0, table.header()->sectionSize(0),
                        table.header()->height());
    QVERIFY(section.contains(box->geometry()));

    // cellWidget returns a container for row 1, column 0, and the built button is found among its
    // children rather than being the container itself.
    QWidget *cell = table.cellWidget(1, 0);
    QVERIFY(cell);
    auto *button = cell->findChild<QPushButton *>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("行1"));
    // An Enter event on the child button alone is enough to report row 1 to the hover callback.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(hovered, QList<int>{1});
}

void FluentTableTest::thousandsOfRowsBuildOnlyVisibleWidgets()
{
    FluentTableColumn buttons;
    // Only this column builds widgets, so counting QPushButton children of the view counts exactly
    // the built rows.
    buttons.widgetBuilder = [](int row, QWidget *parent) {
        return new QPushButton(QString::number(row), parent);
    };
    FluentTable table;
    table.setRowHeight(60);
    // 5000 rows of 60 pixels are far more than a 400-pixel-high table can show, so building them
    // all would break the bounds checked below.
    table.setColumns({buttons, textColumn("A", 100)}, 5000);
    table.show();
    setViewportWidth(table, 400);

    auto builtCount = [&] { return int(table.view()->findChildren<QPushButton *>().size()); };
    QVERIFY(table.cellWidget(0, 0));
    QVERIFY(!table.cellWidget(4999, 0));
    // The bound leaves room for rows built around the visible ones; on failure the message shows
    // the actual count.
    QVERIFY2(builtCount() < 60, qPrintable(QString::number(builtCount())));

    table.view()->scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(table.cellWidget(4999, 0));
    // Rows scrolled far away lose their widgets (deleted later).
    QVERIFY(!table.cellWidget(0, 0));
    // Dropped widgets stay children, and so stay counted by findChildren, until deferred deletions
    // run, so those are flushed before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The looser bound covers the rows built near the bottom plus any from the top not yet
    // removed.
    QVERIFY2(builtCount() < 120, qPrintable(QString::number(builtCount())));
}

QTEST_MAIN(FluentTableTest)
#include "tst_fluent_table.moc"
