/*
 * Shows the accounts of the shared AccountBloc in a table with selection checkboxes, batch
 * buttons, per-row edit, delete and fee-comparison actions, and a fee-comparison side panel. The
 * constructor builds a stacked body (loading view, list view, and an error view made on demand),
 * subscribes to the bloc and asks for the list. Every state goes through _onState, which updates
 * m_accounts and the selection, then _render picks the body page and _renderPanel redraws the side
 * panel. Deleting takes two steps: the ids are first disabled, and the delete events are sent only
 * after that disable reports success.
 */
#include "features/account/presentation/pages/AccountListPage.h"

#include "app/Navigator.h"
#include "core/config/AppTheme.h"
#include "core/error/ErrorHandler.h"
#include "core/utils/FormatUtils.h"
#include "core/utils/PlatformMessageUtils.h"
#include "features/account/bloc/AccountBloc.h"
#include "features/account/presentation/widgets/FeeComparisonTable.h"
#include "shared/table/FluentTable.h"
#include "shared/views/AdaptiveDialog.h"
#include "shared/views/PlatformButton.h"
#include "shared/views/ProgressRing.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Stretches above and below keep the content in the vertical middle; the returned box has no
// parent until the caller adds it to a layout or stack.
QWidget *centred(QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

// Builds a flat, borderless button that looks like a link, its text colour taken from colour as a
// style-sheet colour string.
QPushButton *textButton(const QString &text, const QString &objectName, const QString &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }").arg(colour));
    return button;
}

} // namespace

// Sets up the title bar with the "新增账户" button, then the stacked body whose first page is the
// loading view.
AccountListPage::AccountListPage(AccountBloc &bloc, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    setObjectName(QStringLiteral("accountListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(0);

    auto *titleBar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("账户管理"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    AppTheme::applyTextStyle(title, AppTheme::TextStyle::Title);
    titleBar->addWidget(title);
    titleBar->addStretch(1);
    auto *add = new PlatformButton(QStringLiteral("新增账户"), [this] { _openEditor(std::nullopt); }, true,
                                   ButtonSize::medium, this);
    add->setObjectName(QStringLiteral("addAccountButton"));
    titleBar->addWidget(add);
    layout->addLayout(titleBar);
    layout->addSpacing(16);

    m_body = new QStackedWidget(this);
    m_loadingView = centred(new ProgressRing);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_body->addWidget(m_loadingView);
    _buildListView();
    m_body->addWidget(m_listView);
    layout->addWidget(m_body, 1);

    // From here on every state the bloc emits reaches _onState.
    m_bloc.listen(this, [this](const AccountState &state) { _onState(state); });
    // _render runs before _reload so the page shows whatever state the shared bloc already holds,
    // and only then requests a fresh list.
    _render();
    _reload();
}

AccountListPage::~AccountListPage() = default;

void AccountListPage::setEditorOpener(EditorOpener opener)
{
    m_editorOpener = std::move(opener);
}

// An opener set through setEditorOpener takes precedence; otherwise the editor route is pushed
// with the account, or with an empty QVariant for a new one. With neither an opener nor a
// Navigator, nothing happens.
void AccountListPage::_openEditor(const std::optional<Account> &account)
{
    if (m_editorOpener) {
        m_editorOpener(account);
        return;
    }
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(QStringLiteral("/account/edit"), account ? QVariant::fromValue(*account) : QVariant());
}

void AccountListPage::_reload()
{
    m_bloc.add(AccountGetListEvent{});
}

void AccountListPage::_buildListView()
{
    m_listView = new QWidget;
    m_listView->setObjectName(QStringLiteral("listView"));
    auto *row = new QHBoxLayout(m_listView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    // The left side gets stretch 2 and the panel stretch 1, so the open panel takes a third of the
    // row.
    auto *left = new QWidget(m_listView);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const struct
    {
        const char16_t *label;
        const char *name;
        BatchAction action;
    } batch[] = {{u"批量启用", "batchEnableButton", BatchAction::Enable},
                 {u"批量禁用", "batchDisableButton", BatchAction::Disable},
                 {u"批量删除", "batchDeleteButton", BatchAction::Delete}};
    // The action is copied into a local so each button's lambda captures its own value.
    for (const auto &b : batch) {
        const BatchAction action = b.action;
        auto *button = new PlatformButton(QString::fromUtf16(b.label), [this, action] { _batchOperate(action); },
                                          false, ButtonSize::medium, left);
        button->setObjectName(QString::fromLatin1(b.name));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    leftLayout->addLayout(buttons);
    leftLayout->addSpacing(16);

    m_table = new FluentTable(left);
    m_table->setRowHeight(60);
    auto *empty = new QLabel(QStringLiteral("暂无账户数据，点击“新增账户”创建"));
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    m_table->setEmptyView(empty);
    // Hover reports rows outside the list (such as -1), hence the bounds check. Hovering retitles
    // an open panel but sends no new fee request, so the shown rates stay the same.
    m_table->setOnRowHover([this](int row) {
        if (row < 0 || row >= m_accounts.size())
            return;
        m_currentAccount = m_accounts.at(row);
        if (m_panelShown)
            m_panelTitle->setText(m_currentAccount->accountName + QStringLiteral(" - 费率对比"));
    });
    leftLayout->addWidget(m_table, 1);
    row->addWidget(left, 2);

    // The panel is hidden until _viewFeeComparison sets m_panelShown.
    m_panel = new QFrame(m_listView);
    m_panel->setObjectName(QStringLiteral("feeComparisonPanel"));
    m_panel->setStyleSheet(QStringLiteral("QFrame#feeComparisonPanel { border-left: 1px solid #E0E0E0; }"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(16, 0, 0, 0);
    panelLayout->setSpacing(0);
    auto *panelHeader = new QHBoxLayout;
    m_panelTitle = new QLabel(m_panel);
    m_panelTitle->setObjectName(QStringLiteral("panelTitle"));
    m_panelTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    panelHeader->addWidget(m_panelTitle, 1);
    auto *close = new QToolButton(m_panel);
    close->setObjectName(QStringLiteral("panelCloseButton"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // Closing only hides the panel; m_currentAccount is kept.
    connect(close, &QToolButton::clicked, this, [this] {
        m_panelShown = false;
        _renderPanel();
    });
    panelHeader->addWidget(close);
    panelLayout->addLayout(panelHeader);
    panelLayout->addSpacing(16);
    // _renderPanel relies on this order: index 0 is the spinner and index 1 the hint.
    m_panelBody = new QStackedWidget(m_panel);
    auto *ring = centred(new ProgressRing);
    ring->setObjectName(QStringLiteral("panelLoading"));
    m_panelBody->addWidget(ring);
    auto *hint = new QLabel(QStringLiteral("点击“费率对比”加载数据"));
    hint->setObjectName(QStringLiteral("panelHint"));
    hint->setAlignment(Qt::AlignCenter);
    m_panelBody->addWidget(hint);
    panelLayout->addWidget(m_panelBody, 1);
    row->addWidget(m_panel, 1);
    m_panel->hide();

    _setColumns();
}

// Every builder reads m_accounts when the table asks for a cell, so the columns are set once and
// later lists only change the row count.
void AccountListPage::_setColumns()
{
    QList<FluentTableColumn> columns;

    FluentTableColumn check;
    check.width = 50;
    check.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The header checkbox is stored in m_selectAll, so _syncSelectAll does nothing until the table
    // has built the header.
    check.headerBuilder = [this](QWidget *parent) {
        m_selectAll = new QCheckBox(parent);
        m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
        connect(m_selectAll, &QCheckBox::clicked, this, &AccountListPage::_selectAll);
        return m_selectAll;
    };
    // The check state comes from m_selection by id, so after a refresh the row checkboxes follow
    // the selection even when rows have moved.
    check.widgetBuilder = [this](int row, QWidget *parent) -> QWidget * {
        if (row >= m_accounts.size())
            return nullptr;
        const qint64 id = m_accounts.at(row).id;
        auto *box = new QCheckBox(parent);
        box->setObjectName(QStringLiteral("rowCheckBox"));
        box->setChecked(m_selection.contains(id));
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) { _setRowSelected(id, checked); });
        return box;
    };
    columns << check;

    // Rows past the end of m_accounts get an empty FluentCell.
    auto text = [this](const QString &header, int width, Qt::Alignment alignment,
                       std::function<QString(const Account &)> value) {
        FluentTableColumn column;
        column.header = header;
        column.width = width;
        column.alignment = alignment | Qt::AlignVCenter;
        column.cellBuilder = [this, value](int row) {
            return row < m_accounts.size() ? FluentCell(value(m_accounts.at(row))) : FluentCell();
        };
        return column;
    };
    columns << text(QStringLiteral("账户名称"), 200, Qt::AlignLeft, [](const Account &a) { return a.accountName; });
    // initialFund and minCommission are divided by 1000 before formatting, while market value and
    // total asset are formatted as stored; an initialFund of 5000000 is shown as
    // formatMoney(5000.0).
    columns << text(QStringLiteral("初始资金"), 120, Qt::AlignRight,
                    [](const Account &a) { return FormatUtils::formatMoney(a.initialFund / 1000.0); });
    columns << text(QStringLiteral("当前市值"), 120, Qt::AlignRight,
                    [](const Account &a) { return FormatUtils::formatMoney(a.currentMarketValue); });
    columns << text(QStringLiteral("总资产"), 120, Qt::AlignRight,
                    [](const Account &a) { return FormatUtils::formatMoney(a.totalAsset); });
    // The rate is printed with two decimals after the "万" prefix, so 2.5 becomes "万2.50".
    columns << text(QStringLiteral("手续费率"), 100, Qt::AlignHCenter, [](const Account &a) {
        return QStringLiteral("万") + QString::number(a.commissionRate, 'f', 2);
    });
    columns << text(QStringLiteral("最低手续费"), 100, Qt::AlignRight,
                    [](const Account &a) { return FormatUtils::formatMoney(a.minCommission / 1000.0); });

    FluentTableColumn status;
    status.header = QStringLiteral("状态");
    status.width = 80;
    status.alignment = Qt::AlignCenter;
    status.widgetBuilder = [this](int row, QWidget *parent) -> QWidget * {
        if (row >= m_accounts.size())
            return nullptr;
        const bool enabled = m_accounts.at(row).isEnabled();
        auto *badge = new QLabel(enabled ? QStringLiteral("启用") : QStringLiteral("禁用"), parent);
        badge->setObjectName(QStringLiteral("statusBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; padding: 2px 8px; }")
                                 .arg(enabled ? QStringLiteral("#4CAF50") : QStringLiteral("#9E9E9E")));
        return badge;
    };
    columns << status;

    columns << text(QStringLiteral("创建时间"), 160, Qt::AlignHCenter, [](const Account &a) {
        // Only the text before the first space is kept, so a value holding a date and a time shows
        // its first part; a missing time shows "-".
        return a.createTime ? a.createTime->section(u' ', 0, 0) : QStringLiteral("-");
    });

    FluentTableColumn actions;
    actions.header = QStringLiteral("操作");
    actions.width = 200;
    actions.alignment = Qt::AlignCenter;
    // The account is copied into the lambdas, so a click acts on the account as it was when the
    // row was built.
    actions.widgetBuilder = [this](int row, QWidget *parent) -> QWidget * {
        if (row >= m_accounts.size())
            return nullptr;
        const Account account = m_accounts.at(row);
        auto *box = new QWidget(parent);
        box->setObjectName(QStringLiteral("rowActions"));
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        const QString blue = AppTheme::accentColor().name();
        auto *edit = textButton(QStringLiteral("编辑"), QStringLiteral("editButton"), blue, box);
        connect(edit, &QPushButton::clicked, this, [this, account] { _openEditor(account); });
        auto *remove = textButton(QStringLiteral("删除"), QStringLiteral("deleteButton"),
                                  AppTheme::errorColor().name(), box);
        // A single delete goes through the same confirmation and disable-then-delete chain, with a
        // one-id list.
        connect(remove, &QPushButton::clicked, this, [this, account] { _confirmDelete({account.id}); });
        auto *fees = textButton(QStringLiteral("费率对比"), QStringLiteral("feeButton"), blue, box);
        connect(fees, &QPushButton::clicked, this, [this, account] { _viewFeeComparison(account); });
        layout->addWidget(edit);
        layout->addWidget(remove);
        layout->addWidget(fees);
        return box;
    };
    columns << actions;

    m_table->setColumns(columns, int(m_accounts.size()));
}

// The box is checked only when the selection is non-empty and as large as the list: 3 accounts
// with 3 selected is checked, and an empty list is never checked. The blocker keeps the change
// from emitting signals.
void AccountListPage::_syncSelectAll()
{
    if (!m_selectAll)
        return;
    const QSignalBlocker blocker(m_selectAll);
    m_selectAll->setChecked(!m_selection.isEmpty() && m_selection.size() == m_accounts.size());
}

// Selecting an id already present adds nothing; deselecting removes every copy.
void AccountListPage::_setRowSelected(qint64 id, bool selected)
{
    if (selected && !m_selection.contains(id))
        m_selection.append(id);
    else if (!selected)
        m_selection.removeAll(id);
    _syncSelectAll();
}

// All ids are selected only while the bloc holds a list; in any other state the selection is just
// emptied. The refresh rebuilds the row checkboxes from m_selection.
void AccountListPage::_selectAll(bool checked)
{
    m_selection.clear();
    if (checked && std::holds_alternative<AccountListSuccess>(m_bloc.state())) {
        for (const Account &account : std::as_const(m_accounts))
            m_selection.append(account.id);
    }
    m_table->refresh();
    _syncSelectAll();
}

// Enable and disable send status 1 and 0 for the selected ids directly; delete first asks for
// confirmation.
void AccountListPage::_batchOperate(BatchAction action)
{
    if (m_selection.isEmpty()) {
        ErrorHandler::showErrorDialog(this, BusinessFailure(QStringLiteral("请先选择要操作的账户")));
        return;
    }
    switch (action) {
    case BatchAction::Enable:
        m_bloc.add(AccountBatchUpdateStatusEvent{m_selection, 1});
        break;
    case BatchAction::Disable:
        m_bloc.add(AccountBatchUpdateStatusEvent{m_selection, 0});
        break;
    case BatchAction::Delete:
        _confirmDelete(m_selection);
        break;
    }
}

void AccountListPage::_confirmDelete(QList<qint64> ids)
{
    auto *dialog = AdaptiveDialog::show(
        this, QStringLiteral("确认删除"),
        AdaptiveDialog::textContent(QStringLiteral("删除后账户所有交易记录、持仓数据将永久删除，且无法恢复，是否继续？")),
        {AdaptiveDialogAction{QStringLiteral("取消"), [](OverlayDialog &d) { d.dismiss(); }, false},
         AdaptiveDialogAction{QStringLiteral("确认删除"),
                              [this, ids](OverlayDialog &d) {
                                  d.closeWith(true);
                                  // Disabled first, deleted one by one once the disable has answered: sent
                                  // together, a delete answered first made the disable fail on an account
                                  // that was gone, and a successful delete was reported as a failure.
                                  m_deleteAfterDisable = ids;
                                  m_bloc.add(AccountBatchUpdateStatusEvent{ids, 0});
                              },
                              true}});
    dialog->setObjectName(QStringLiteral("confirmDeleteDialog"));
}

// m_pendingComparison keeps the list in view during the Loading state this request causes, instead
// of the full-page spinner. The event carries no account id.
void AccountListPage::_viewFeeComparison(const Account &account)
{
    m_currentAccount = account;
    m_panelShown = true;
    m_pendingComparison = true;
    _renderPanel();
    m_bloc.add(AccountGetFeeComparisonEvent{1000000.0, 100});
}

void AccountListPage::_onState(const AccountState &state)
{
    // Any state other than Loading ends the pending comparison, so a later Loading, such as a
    // reload, shows the full spinner again.
    if (!std::holds_alternative<AccountLoading>(state))
        m_pendingComparison = false;
    // If the selection held 1, 2 and 3 and the new list holds 1 and 3, the selection becomes 1 and
    // 3.
    if (const auto *list = std::get_if<AccountListSuccess>(&state)) {
        m_accounts = list->accounts;
        // Ids no longer listed leave the selection, so a later batch never names an account that is gone.
        QList<qint64> kept;
        for (qint64 id : std::as_const(m_selection)) {
            if (std::any_of(m_accounts.cbegin(), m_accounts.cend(), [id](const Account &a) { return a.id == id; }))
                kept.append(id);
        }
        m_selection = kept;
        // The row count is set after m_accounts is replaced, because the cell builders read
        // m_accounts.
        m_table->setRowCount(int(m_accounts.size()));
        _syncSelectAll();
    }
    _render();

    // Notices and dialogs only from the page in view: a list covered by the editor must not repeat its dialogs.
    const Navigator *navigator = Navigator::of(this);
    // The page counts as in view when there is no Navigator, when the Navigator does not hold this
    // page, or when this page is its current one.
    const bool inView = !navigator || !navigator->contains(this) || navigator->currentPage() == this;
    // The chain continues only on a success whose message is exactly "账户批量禁用成功", so a change to
    // that text in the bloc stops deletes from ever being sent. std::exchange empties the list
    // before the deletes go out, so their own successes do not start the chain again.
    if (!m_deleteAfterDisable.isEmpty()) {
        const auto *success = std::get_if<AccountOperationSuccess>(&state);
        if (success && success->message == QStringLiteral("账户批量禁用成功")) {
            for (qint64 id : std::exchange(m_deleteAfterDisable, {}))
                m_bloc.add(AccountDeleteEvent{id});
        } else if (std::holds_alternative<AccountFailure>(state)) {
            m_deleteAfterDisable.clear(); // the disable failed: nothing is deleted, the failure is shown
        }
    }
    // Each operation success also reloads the list, so a delete of several ids reloads once per
    // answered delete.
    if (const auto *success = std::get_if<AccountOperationSuccess>(&state)) {
        if (inView)
            PlatformMessageUtils::showMessage(this, success->message);
        _reload();
    } else if (const auto *failure = std::get_if<AccountFailure>(&state)) {
        if (inView)
            ErrorHandler::showErrorDialog(this, failure->failure);
    }
}

// Loading shows the spinner unless a fee comparison is pending; list and fee-comparison successes
// show the list; any other state shows an error view.
void AccountListPage::_render()
{
    const AccountState &state = m_bloc.state();
    QWidget *target = nullptr;
    if (std::holds_alternative<AccountLoading>(state)) {
        target = m_pendingComparison ? m_listView : m_loadingView;
    } else if (std::holds_alternative<AccountListSuccess>(state)
               || std::holds_alternative<AccountFeeComparisonSuccess>(state)) {
        target = m_listView;
    } else {
        const auto *failure = std::get_if<AccountFailure>(&state);
        // A state that is neither a failure nor a handled success still gets an error view, with a
        // fallback message.
        const Failure shown = failure ? failure->failure : Failure(BusinessFailure(QStringLiteral("未加载到账户数据")));
        if (m_errorView) {
            m_body->removeWidget(m_errorView);
            // The old error view is dropped and a new one is built each time, so the view always
            // shows the latest failure; deleteLater defers its destruction.
            m_errorView->deleteLater();
        }
        m_errorView = ErrorHandler::buildErrorView(shown, [this] { _reload(); });
        m_body->addWidget(m_errorView);
        target = m_errorView;
    }
    m_body->setCurrentWidget(target);
    _renderPanel();
}

void AccountListPage::_renderPanel()
{
    // The panel's visibility follows isPanelShown on every render.
    const bool shown = isPanelShown();
    m_panel->setVisible(shown);
    if (!shown)
        return;
    // m_currentAccount is set by _viewFeeComparison before the panel is first shown.
    m_panelTitle->setText(m_currentAccount->accountName + QStringLiteral(" - 费率对比"));
    const AccountState &state = m_bloc.state();
    // The previous fee table is discarded on every render, so each state either builds a new table
    // from its own rates or leaves none.
    if (m_panelTable) {
        m_panelBody->removeWidget(m_panelTable);
        m_panelTable->deleteLater();
        m_panelTable = nullptr;
    }
    // Loading shows the spinner; a fee-comparison success shows a new table built with the same
    // amounts the request used; any other state, such as the list success after a reload, falls
    // back to the hint.
    if (std::holds_alternative<AccountLoading>(state)) {
        m_panelBody->setCurrentIndex(0);
    } else if (const auto *fees = std::get_if<AccountFeeComparisonSuccess>(&state)) {
        m_panelTable = new FeeComparisonTable(fees->rates, 1000000.0, 100);
        m_panelBody->addWidget(m_panelTable);
        m_panelBody->setCurrentWidget(m_panelTable);
    } else {
        m_panelBody->setCurrentIndex(1);
    }
}
