/*
 * A table widget made of three parts that FluentTable owns: a model whose columns produce each
 * cell through builder functions, a header that can hold one widget per section, and a cell
 * delegate that paints zebra rows with padding. A stacked layout switches between the table and an
 * empty view according to the row count. Cell text comes from the model whenever it is asked for.
 * Widget cells are built only for rows near the visible range and dropped once they scroll far
 * away. Column widths are stretched to fill the viewport and worked out again on each resize of
 * the viewport.
 */
#include "shared/table/FluentTable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

constexpr int kCellPadding = 8;
// Rows beyond the visible ones that get their widgets ahead of scrolling, and the distance at which they are dropped.
constexpr int kWidgetMargin = 8;
// Rows outside the range from first minus 40 to last plus 40 lose their widgets. Because 40 is
// well above the margin of 8, a short scroll back and forth does not rebuild them.
constexpr int kWidgetKeep = 40;
// Set on each widget-cell container and its content, so the event filter can tell which row a
// hovered widget belongs to.
const char *kRowProperty = "fluentRow";

// Paints one cell: the zebra background, then the text with 8 px of room on both sides.
class FluentCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // rowBackground is the same colour that widget-cell containers use, so painted cells and
        // widget cells share the zebra pattern.
        painter->fillRect(option.rect, FluentTable::rowBackground(index.row()));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            QFont font = option.font;
            // The model returns a font only for bold cells; every other cell keeps the view's
            // font.
            if (index.data(Qt::FontRole).canConvert<QFont>())
                font = index.data(Qt::FontRole).value<QFont>();
            painter->setFont(font);
            const QVariant foreground = index.data(Qt::ForegroundRole);
            // A missing or invalid foreground leaves the palette's text colour in place.
            painter->setPen(foreground.canConvert<QColor>() && foreground.value<QColor>().isValid()
                                ? foreground.value<QColor>()
                                : option.palette.color(QPalette::Text));
            const QRect area = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
            const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            // Text wider than the padded area is cut with an ellipsis on the right; nothing wraps.
            painter->drawText(area, int(alignment), QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

FluentTableModel::FluentTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// The columns and the row count are replaced inside a single model reset, so attached views drop
// all their indexes; a negative count becomes 0.
void FluentTableModel::reset(QList<FluentTableColumn> columns, int rowCount)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_rowCount = std::max(0, rowCount);
    endResetModel();
}

void FluentTableModel::setRowCount(int rowCount)
{
    beginResetModel();
    m_rowCount = std::max(0, rowCount);
    endResetModel();
}

void FluentTableModel::refresh()
{
    // Tells the views that every cell has changed, so the builders run again on the next paint; an
    // empty grid emits nothing.
    if (m_rowCount > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
}

int FluentTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int FluentTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FluentTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return {};
    const FluentTableColumn &column = m_columns.at(index.column());
    switch (role) {
    case Qt::BackgroundRole:
        return FluentTable::rowBackground(index.row());
    case Qt::TextAlignmentRole:
        return int(column.effectiveAlignment());
    case Qt::DisplayRole:
    case Qt::ForegroundRole:
    case Qt::ToolTipRole:
    case Qt::FontRole: {
        if (!column.cellBuilder)
            return {};
        // The builder runs again for each of these roles, so painting one cell can call it several
        // times.
        const FluentCell cell = column.cellBuilder(index.row());
        if (role == Qt::DisplayRole)
            return cell.text;
        if (role == Qt::ForegroundRole)
            return cell.foreground.isValid() ? QVariant(cell.foreground) : QVariant();
        if (role == Qt::ToolTipRole)
            return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
        // Non-bold cells return no font, so the delegate keeps the font of the option.
        if (!cell.bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant FluentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    // A column with a header builder shows no text, which leaves its section to the header widget.
    if (role == Qt::DisplayRole)
        return m_columns.at(section).headerBuilder ? QString() : m_columns.at(section).header;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

// ---------------------------------------------------------------------------------------------------------------

FluentHeaderView::FluentHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Header widgets follow their columns whenever a section changes width.
    connect(this, &QHeaderView::sectionResized, this, &FluentHeaderView::_placeWidgets);
}

void FluentHeaderView::setSectionWidget(int section, QWidget *widget)
{
    // The list grows on demand; the gaps stay null, and _placeWidgets skips them.
    if (m_widgets.size() <= section)
        m_widgets.resize(section + 1);
    // The old widget of the section is deleted later by the event loop, not at once.
    if (m_widgets[section])
        m_widgets[section]->deleteLater();
    m_widgets[section] = widget;
    if (widget) {
        // The widget is parented to the header's viewport, the same frame in which _placeWidgets
        // positions it.
        widget->setParent(viewport());
        widget->show();
    }
    _placeWidgets();
}

QWidget *FluentHeaderView::sectionWidget(int section) const
{
    // The QPointer is null if the widget has been deleted elsewhere, so a deleted widget reads as
    // none.
    return section >= 0 && section < m_widgets.size() ? m_widgets.at(section).data() : nullptr;
}

void FluentHeaderView::clearSectionWidgets()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_widgets)) {
        if (widget)
            widget->deleteLater();
    }
    m_widgets.clear();
}

// Both geometry updates and resizes can move sections, so the widgets are placed again after each.
void FluentHeaderView::updateGeometries()
{
    QHeaderView::updateGeometries();
    _placeWidgets();
}

void FluentHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    _placeWidgets();
}

void FluentHeaderView::_placeWidgets()
{
    for (int section = 0; section < m_widgets.size(); ++section) {
        QWidget *widget = m_widgets.at(section);
        if (!widget)
            continue;
        // The widget is shrunk to fit its section and the header height: a 100 px hint in a 60 px
        // section becomes 60 px and starts at the section's left edge.
        const QSize hint = widget->sizeHint().boundedTo(QSize(sectionSize(section), height()));
        // Centred in its section, like header texts.
        const int x = sectionViewportPosition(section) + (sectionSize(section) - hint.width()) / 2;
        widget->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
    }
}

// ---------------------------------------------------------------------------------------------------------------

FluentTable::FluentTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fluentTable"));
    m_model = new FluentTableModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("fluentTableView"));
    m_header = new FluentHeaderView(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new FluentCellDelegate(m_view));
    m_view->verticalHeader()->hide();
    // Both headers are fixed: row height comes only from setRowHeight and column widths only from
    // _applyWidths, never from dragging.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setHighlightSections(false);
    m_header->setSectionsClickable(false);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Mouse tracking makes the view emit entered on plain hover, which drives the row-hover
    // callback below.
    m_view->setMouseTracking(true);
    m_view->setShowGrid(true);
    m_view->setStyleSheet(QStringLiteral(
        "QTableView { border: 1px solid #EEEEEE; gridline-color: #EEEEEE; background: white; }"
        "QHeaderView::section { background-color: #F5F5F5; border: none; border-right: 1px solid #EEEEEE;"
        " border-bottom: 1px solid #EEEEEE; padding: 0px 8px; }"));
    setRowHeight(m_rowHeight);

    // Created without a parent; adding it to the stacked layout makes it a child of this widget.
    auto *empty = new QLabel(QStringLiteral("暂无数据"));
    empty->setObjectName(QStringLiteral("fluentTableEmptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    m_emptyView = empty;

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_emptyView);

    // Resizes of the viewport change both the width to share and the rows in view, and this filter
    // catches them.
    m_view->viewport()->installEventFilter(this);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &FluentTable::_syncCellWidgets);
    // Hover over painted cells arrives through entered; hover over widget cells is caught by the
    // Enter filter installed on each of them.
    connect(m_view, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
        if (m_onRowHover && index.isValid())
            m_onRowHover(index.row());
    });
    // The model has no rows yet, so the table starts on the empty view.
    _updateEmpty();
}

void FluentTable::setColumns(QList<FluentTableColumn> columns, int rowCount)
{
    // Widgets are dropped before the reset, while the old columns can still tell which cells hold
    // widgets.
    _dropCellWidgets();
    m_model->reset(std::move(columns), rowCount);
    _rebuildHeaderWidgets();
    _applyWidths();
    _updateEmpty();
    _syncCellWidgets();
}

void FluentTable::setRowCount(int rowCount)
{
    // Dropped before the count changes, because _dropCellWidgets only clears rows that the model
    // still has.
    _dropCellWidgets();
    m_model->setRowCount(rowCount);
    _applyWidths();
    _updateEmpty();
    _syncCellWidgets();
}

int FluentTable::rowCount() const
{
    return m_model->rowCount();
}

void FluentTable::refresh()
{
    // dataChanged does not rerun widget builders, so widget cells are torn down and built again.
    _dropCellWidgets();
    m_model->refresh();
    _syncCellWidgets();
}

void FluentTable::setRowHeight(int height)
{
    m_rowHeight = height;
    // Lowering the minimum first keeps a small row height from being raised to the header's
    // minimum section size.
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_view->verticalHeader()->setDefaultSectionSize(height);
    // The column header is given the same height as a data row.
    m_header->setFixedHeight(height);
    _syncCellWidgets();
}

void FluentTable::setEmptyView(QWidget *view)
{
    // A null view, or the view already in use, changes nothing.
    if (!view || view == m_emptyView)
        return;
    m_stack->removeWidget(m_emptyView);
    // The previous empty view is deleted, including the default label.
    m_emptyView->deleteLater();
    m_emptyView = view;
    m_stack->addWidget(m_emptyView);
    _updateEmpty();
}

void FluentTable::setOnRowHover(std::function<void(int)> onRowHover)
{
    m_onRowHover = std::move(onRowHover);
}

bool FluentTable::isShowingEmptyView() const
{
    return m_stack->currentWidget() == m_emptyView;
}

QWidget *FluentTable::cellWidget(int row, int column) const
{
    return m_view->indexWidget(m_model->index(row, column));
}

QWidget *FluentTable::headerWidget(int column) const
{
    return m_header->sectionWidget(column);
}

QColor FluentTable::rowBackground(int row)
{
    // Odd rows get the light grey and even rows white: row 0 is white and row 1 is #FAFAFA.
    return row % 2 == 1 ? QColor(QStringLiteral("#FAFAFA")) : QColor(Qt::white);
}

int FluentTable::stretchedWidth(int width, int totalWidth, int available, int columnCount, int column)
{
    // With no room to spare, the columns keep their widths and the horizontal bar scrolls.
    if (available <= totalWidth || columnCount <= 0)
        return width;
    // Example: widths of 100, 100 and 100 with 310 px available leave a surplus of 10; each column
    // gets 3, and the last gets 1 more, giving 103, 103 and 104.
    const int surplus = available - totalWidth;
    // The surplus is shared equally; the last column takes the pixels left over by the division.
    return width + surplus / columnCount + (column == columnCount - 1 ? surplus % columnCount : 0);
}

bool FluentTable::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of the viewport changes the column widths and may bring new rows into view.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        _applyWidths();
        _syncCellWidgets();
    } else if (event->type() == QEvent::Enter && m_onRowHover) {
        const QVariant row = watched->property(kRowProperty);
        if (row.isValid())
            m_onRowHover(row.toInt());
    }
    // The base filter consumes nothing, so every event still reaches its target.
    return QWidget::eventFilter(watched, event);
}

void FluentTable::_applyWidths()
{
    // Each column starts from its effectiveWidth, and the total decides whether there is surplus
    // to share; with no columns nothing is set.
    const QList<FluentTableColumn> &columns = m_model->columns();
    int total = 0;
    for (const FluentTableColumn &column : columns)
        total += column.effectiveWidth();
    const int available = m_view->viewport()->width();
    for (int i = 0; i < columns.size(); ++i)
        m_view->setColumnWidth(i, stretchedWidth(columns.at(i).effectiveWidth(), total, available,
                                                 int(columns.size()), i));
}

void FluentTable::_syncCellWidgets()
{
    const QList<FluentTableColumn> &columns = m_model->columns();
    const int rows = m_model->rowCount();
    bool anyWidgets = false;
    for (const FluentTableColumn &column : columns)
        anyWidgets = anyWidgets || bool(column.widgetBuilder);
    // Nothing is done without widget columns or without rows.
    if (!anyWidgets || rows == 0)
        return;

    // rowAt returns -1 outside the rows: first then becomes 0, and last is estimated from the
    // viewport height over the row height, capped at the final row. With a 400 px viewport, 40 px
    // rows and first at 0, last becomes min(rows - 1, 10).
    int first = m_view->rowAt(0);
    int last = m_view->rowAt(m_view->viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = std::min(rows - 1, first + std::max(1, m_view->viewport()->height() / std::max(1, m_rowHeight)));

    // Drop the widgets of rows that scrolled far away; their cells are rebuilt when they come back.
    const QSet<int> built = m_rowsWithWidgets;
    // The loop runs over a copy because rows are removed from the set inside it.
    for (int row : built) {
        if (row < first - kWidgetKeep || row > last + kWidgetKeep) {
            for (int c = 0; c < columns.size(); ++c) {
                if (columns.at(c).widgetBuilder)
                    m_view->setIndexWidget(m_model->index(row, c), nullptr);
            }
            m_rowsWithWidgets.remove(row);
        }
    }

    // Rows within 8 of the visible range get widgets, limited to the rows that exist.
    const int from = std::max(0, first - kWidgetMargin);
    const int to = std::min(rows - 1, last + kWidgetMargin);
    for (int row = from; row <= to; ++row) {
        // A row that is already built keeps its widgets; only refresh or a reset builds them
        // again.
        if (m_rowsWithWidgets.contains(row))
            continue;
        for (int c = 0; c < columns.size(); ++c) {
            const FluentTableColumn &column = columns.at(c);
            if (!column.widgetBuilder)
                continue;
            // A container gives the cell its zebra background, its padding and the column's alignment.
            auto *cell = new QWidget;
            // setIndexWidget below puts the unparented container into the view, which from then on
            // owns it.
            cell->setProperty(kRowProperty, row);
            cell->setAutoFillBackground(true);
            QPalette palette = cell->palette();
            palette.setColor(QPalette::Window, rowBackground(row));
            cell->setPalette(palette);
            auto *layout = new QHBoxLayout(cell);
            layout->setContentsMargins(kCellPadding, 0, kCellPadding, 0);
            // A builder may return null, and the cell then shows only its background.
            if (QWidget *content = column.widgetBuilder(row, cell)) {
                content->setProperty(kRowProperty, row);
                content->installEventFilter(this);
                layout->addWidget(content, 0, column.effectiveAlignment());
            }
            // Filtering both the container and its content lets Enter over either one report the
            // row.
            cell->installEventFilter(this);
            m_view->setIndexWidget(m_model->index(row, c), cell);
        }
        m_rowsWithWidgets.insert(row);
    }
}

void FluentTable::_dropCellWidgets()
{
    const QList<FluentTableColumn> &columns = m_model->columns();
    for (int row : std::as_const(m_rowsWithWidgets)) {
        for (int c = 0; c < columns.size(); ++c) {
            // Rows at or past the model's current count are skipped, since their indexes would be
            // invalid.
            if (columns.at(c).widgetBuilder && row < m_model->rowCount())
                m_view->setIndexWidget(m_model->index(row, c), nullptr);
        }
    }
    m_rowsWithWidgets.clear();
}

void FluentTable::_rebuildHeaderWidgets()
{
    // The old header widgets are cleared first, so a section without a builder ends up with none.
    m_header->clearSectionWidgets();
    const QList<FluentTableColumn> &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        // The builder receives the header's viewport as parent, the same one setSectionWidget
        // moves widgets into.
        if (columns.at(c).headerBuilder)
            m_header->setSectionWidget(c, columns.at(c).headerBuilder(m_header->viewport()));
    }
}

void FluentTable::_updateEmpty()
{
    // The empty view is shown exactly when the model has no rows, whatever the columns are.
    m_stack->setCurrentWidget(m_model->rowCount() == 0 ? m_emptyView : static_cast<QWidget *>(m_view));
}
