#pragma once

#include "domain/entities/Account.h"
#include "features/account/bloc/AccountState.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AccountBloc;
class FluentTable;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// "账户管理": every account in a table with selection, batch enable/disable/delete, the row actions and the fee
// comparison panel beside the table. It renders the shared AccountBloc and reloads the list after each operation.
class AccountListPage : public QWidget
{
    Q_OBJECT
public:
    enum class BatchAction { Enable, Disable, Delete };
    using EditorOpener = std::function<void(const std::optional<Account> &account)>;

    explicit AccountListPage(AccountBloc &bloc, QWidget *parent = nullptr);
    ~AccountListPage() override;

    // How "新增账户" and "编辑" open the editor; by default the route "/account/edit" of the page's navigator.
    void setEditorOpener(EditorOpener opener);

    const QList<qint64> &selection() const { return m_selection; }
    const QList<Account> &accounts() const { return m_accounts; }
    bool isPanelShown() const { return m_panelShown && m_currentAccount.has_value(); }
    std::optional<Account> currentAccount() const { return m_currentAccount; }
    FluentTable *table() const { return m_table; }

private:
    void _buildListView();
    void _render();
    void _renderPanel();
    void _setColumns();
    void _syncSelectAll();
    void _setRowSelected(qint64 id, bool selected);
    void _selectAll(bool checked);
    void _batchOperate(BatchAction action);
    void _confirmDelete(QList<qint64> ids);
    void _viewFeeComparison(const Account &account);
    void _onState(const AccountState &state);
    void _reload();
    void _openEditor(const std::optional<Account> &account);

    AccountBloc &m_bloc;
    EditorOpener m_editorOpener;
    QList<qint64> m_selection;
    QList<qint64> m_deleteAfterDisable; // deleted once the disable sent before them has succeeded
    std::optional<Account> m_currentAccount;
    bool m_panelShown = false;
    QList<Account> m_accounts;
    bool m_pendingComparison = false;

    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_listView = nullptr;
    QWidget *m_errorView = nullptr;
    FluentTable *m_table = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_panelTitle = nullptr;
    QStackedWidget *m_panelBody = nullptr;
    QWidget *m_panelTable = nullptr;
};
