#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;
class QTableView;

// What a painted cell shows. An invalid colour keeps the table's default text colour.
struct FluentCell
{
    FluentCell(QString text = QString(), QColor foreground = QColor(), bool bold = false)
        : text(std::move(text)), foreground(std::move(foreground)), bold(bold)
    {
    }

    QString text;
    QColor foreground;
    bool bold = false;
    QString toolTip;
};

// One column of a FluentTable. A cell is either painted from cellBuilder (cheap, any number of rows) or, for
// interactive content such as check boxes and buttons, a widget from widgetBuilder; widgets are built only for the
// rows near the visible part of the table, so thousands of rows stay smooth.
struct FluentTableColumn
{
    QString header;
    std::optional<int> width;               // 120 when absent
    std::optional<Qt::Alignment> alignment; // centre-left when absent
    std::function<FluentCell(int row)> cellBuilder;
    std::function<QWidget *(int row, QWidget *parent)> widgetBuilder;
    std::function<QWidget *(QWidget *parent)> headerBuilder; // replaces the header text (e.g. a select-all box)

    int effectiveWidth() const { return width.value_or(120); }
    Qt::Alignment effectiveAlignment() const { return alignment.value_or(Qt::AlignLeft | Qt::AlignVCenter); }
};

// The model behind a FluentTable: rows by index, cells read through the columns' builders.
class FluentTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FluentTableModel(QObject *parent = nullptr);

    void reset(QList<FluentTableColumn> columns, int rowCount);
    void setRowCount(int rowCount);
    void refresh();
    const QList<FluentTableColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<FluentTableColumn> m_columns;
    int m_rowCount = 0;
};

// A header whose sections can hold a widget instead of their text.
class FluentHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit FluentHeaderView(QWidget *parent = nullptr);

    void setSectionWidget(int section, QWidget *widget);
    QWidget *sectionWidget(int section) const;
    void clearSectionWidgets();

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeWidgets();
    QList<QPointer<QWidget>> m_widgets;
};

// The plain data table: fixed-width columns stretched equally to the available width, a #F5F5F5 header, zebra rows
// (#FAFAFA on odd rows), #EEEEEE lines, an always-visible horizontal scroll bar, and an empty view ("暂无数据" unless
// the page gives its own) instead of the table when there are no rows. It keeps no selection or sort of its own;
// pages hold the rows and rebuild or refresh the table when they change. Unlike a layout of all rows, the table
// scrolls vertically itself so that only the visible rows cost anything.
class FluentTable : public QWidget
{
    Q_OBJECT
public:
    explicit FluentTable(QWidget *parent = nullptr);

    void setColumns(QList<FluentTableColumn> columns, int rowCount);
    void setRowCount(int rowCount);
    int rowCount() const;
    // Re-reads every cell and rebuilds the cell widgets (same rows, changed content).
    void refresh();

    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // The view shown instead of the table when there are no rows; the table takes ownership.
    void setEmptyView(QWidget *view);
    // Called with the row index when the pointer enters any cell of a data row.
    void setOnRowHover(std::function<void(int row)> onRowHover);

    QTableView *view() const { return m_view; }
    FluentHeaderView *header() const { return m_header; }
    FluentTableModel *model() const { return m_model; }
    bool isShowingEmptyView() const;
    QWidget *emptyView() const { return m_emptyView; }
    // The built widget of a cell, or nullptr when the column has none or the row is far from view.
    QWidget *cellWidget(int row, int column) const;
    QWidget *headerWidget(int column) const;

    static QColor rowBackground(int row);
    static int stretchedWidth(int width, int totalWidth, int available, int columnCount, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applyWidths();
    void _syncCellWidgets();
    void _dropCellWidgets();
    void _rebuildHeaderWidgets();
    void _updateEmpty();

    FluentTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    FluentHeaderView *m_header = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_emptyView = nullptr;
    int m_rowHeight = 48;
    std::function<void(int)> m_onRowHover;
    QSet<int> m_rowsWithWidgets;
};
