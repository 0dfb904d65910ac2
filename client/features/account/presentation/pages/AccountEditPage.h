#pragma once

#include "domain/entities/Account.h"
#include "features/account/bloc/AccountState.h"

#include <QWidget>

#include <optional>

class AccountBloc;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class ProgressRing;

// The form that creates a brokerage account (no account given) or edits one. It sends its events to the shared
// AccountBloc and answers the states that follow with dialogs. Shown as the page of "/account/edit" or as the
// content of a dialog; "closing" pops the page or closes that dialog, with the result in finished().
class AccountEditPage : public QWidget
{
    Q_OBJECT
public:
    AccountEditPage(AccountBloc &bloc, std::optional<Account> account = std::nullopt, QWidget *parent = nullptr);
    ~AccountEditPage() override;

    bool isEditMode() const { return m_account.has_value(); }
    bool isWideLayout() const { return m_wide; }
    // The chosen creation time in milliseconds since the epoch.
    std::optional<qint64> chosenCreateTime() const { return m_createTime; }

    static constexpr int kWideLayoutMinWidth = 501;

signals:
    // The page closed itself: true after a successful save or delete, false for "取消".
    void finished(bool result);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _buildHeader();
    void _buildForm();
    void _initState();
    void _layoutForm(bool wide);
    void _resetForNewAccount();
    bool _validate();
    void _submitAccount();
    void _confirmDeleteAccount();
    void _selectCreateTime();
    void _pickTime(QDate day);
    void _showCreateTime();
    void _onState(const AccountState &state);
    void _applyLoading(bool loading);
    void _close(bool result);

    AccountBloc &m_bloc;
    const std::optional<Account> m_account;
    std::optional<qint64> m_createTime;
    bool m_deleting = false;
    bool m_wide = true;
    bool m_closing = false;

    QLabel *m_title = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QToolButton *m_deleteIconButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    ProgressRing *m_saveRing = nullptr;
    QPushButton *m_cancelButton = nullptr;

    QComboBox *m_accountType = nullptr;
    QLineEdit *m_accountName = nullptr;
    QLineEdit *m_initialFund = nullptr;
    QLineEdit *m_createTimeField = nullptr;
    QToolButton *m_calendarButton = nullptr;
    QLineEdit *m_stampDutyRate = nullptr;
    QLineEdit *m_commissionRate = nullptr;
    QLineEdit *m_minCommission = nullptr;
    QLineEdit *m_brokerage = nullptr;
    QLineEdit *m_remark = nullptr;

    QWidget *m_form = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_blocks; // in form order, see _layoutForm
};
