// A trader's accounts against the real service, through the pages: create one on the editor, read it in the list,
// edit it, disable and enable it with the batch buttons, delete it; and a second trader does not see it.
#include "GuiTestSupport.h"

#include "app/BrindlowApp.h"
#include "app/Navigator.h"
#include "core/network/ApiConfig.h"
#include "core/utils/StorageUtils.h"
#include "core/utils/TaskUtils.h"
#include "data/repositories/AccountRepositoryImpl.h"
#include "data/repositories/AuthRepositoryImpl.h"
#include "features/account/presentation/pages/AccountEditPage.h"
#include "features/account/presentation/pages/AccountListPage.h"
#include "shared/table/FluentTable.h"

#include "TestServer.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace GuiTest;

namespace {

enum Column { Check, Name, InitialFund, MarketValue, TotalAsset, CommissionRate, MinCommission, Status, Created, Actions };

// Joins the text of every QLabel in the dialog with '|', so a contains() check passes whichever
// label holds the wording; a null dialog gives an empty string, and those checks then fail.
QString dialogText(const QDialog *dialog)
{
    QStringList texts;
    if (dialog) {
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
    }
    return texts.join(u'|');
}

QLineEdit *field(QWidget *page, const char *name)
{
    // Looks the edit up by object name; the result is null when the page has no QLineEdit of that
    // name.
    return page->findChild<QLineEdit *>(QLatin1String(name));
}

// Replaces the field's text as a user would: select all, delete, then type; Chinese arrives committed by the input
// method, as it does from a real keyboard.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Ctrl+A selects the whole text so the Delete that follows clears it, including a value the
    // editor filled in for edit mode.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        // ASCII characters can be sent as plain key clicks; any other character cannot be named by
        // a single char, so it goes in as a committed input method event.
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, char(c.unicode()));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}

// Reads the model's display text, so callers compare the formatted string such as "¥50,000.500"
// and not the stored number.
QString cell(const AccountListPage *page, int row, int column)
{
    return page->table()->model()->index(row, column).data().toString();
}

QString statusOf(const AccountListPage *page, int row)
{
    // The status column holds a cell widget rather than model text; an empty string comes back
    // when either the widget or its badge is missing, so comparisons fail instead of crashing.
    QWidget *widget = page->table()->cellWidget(row, Status);
    const auto *badge = widget ? widget->findChild<QLabel *>(QStringLiteral("statusBadge")) : nullptr;
    return badge ? badge->text() : QString();
}

template<typename T>
T *rowWidget(const AccountListPage *page, int row, int column, const QString &name)
{
    // Returns null when the cell has no widget or no child of that type and name.
    QWidget *widget = page->table()->cellWidget(row, column);
    return widget ? widget->findChild<T *>(name) : nullptr;
}

// The list has been loaded and shows no account.
bool showsEmptyList(const AccountListPage *page)
{
    // All three must hold: the table is on screen, so the page has left any loading view, and it
    // has switched to its empty view, which is itself visible.
    return page->table()->isVisible() && page->table()->isShowingEmptyView() && page->table()->emptyView()->isVisible();
}

// What the service holds for the signed-in user, read past the pages.
QList<Account> serviceAccounts(std::optional<int> status = std::nullopt)
{
    // A fresh repository, so the figures come from the service and not from the page's copy; the
    // token saved in StorageUtils decides which user is asked.
    AccountRepositoryImpl repository;
    // A null status asks for every account; 1 is passed below to ask only for enabled ones.
    const auto result = TaskUtils::waitFor(repository.getAccountList(status));
    if (result.isFailure()) {
        // A failure is logged and yields an empty list, which callers read the same as having no
        // accounts.
        qWarning().noquote() << "account list failed:" << result.failure().message();
        return {};
    }
    return result.value();
}

} // namespace

class AccountEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void createEditToggleDelete();
    void secondUserSeesOnlyOwnAccounts();

private:
    // Registers a phone with the code from the outbox; the client then holds the new user's token.
    QString signUp(const QString &phone, const QString &name);
    // A fresh start of the client, signed in, with "/account/list" opened over the dashboard.
    AccountListPage *openList();
    AccountEditPage *currentEditor() const;

    // Started in initTestCase, where its base URL is handed to ApiConfig, and stopped last in
    // cleanupTestCase.
    brindlow::testing::TestServer m_server;
    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<DialogRecorder> m_dialogs;
    std::unique_ptr<ManualScheduler> m_scheduler;
    std::unique_ptr<BrindlowApp> m_app;
    // Set by createEditToggleDelete and used by secondUserSeesOnlyOwnAccounts. QtTest runs private
    // slots in declaration order, so the second test relies on the first having run.
    QString m_firstToken;
};

void AccountEndToEndTest::initTestCase()
{
    try {
        // start() returns the base URL as a std::string; any exception it throws is turned into a
        // test failure.
        ApiConfig::setBaseUrlForTesting(QString::fromStdString(m_server.start()));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    m_storage = std::make_unique<TempStorage>();
    QVERIFY(m_storage->isValid());
    m_dialogs = std::make_unique<DialogRecorder>();
    m_scheduler = std::make_unique<ManualScheduler>();
}

void AccountEndToEndTest::cleanupTestCase()
{
    // The app goes first, so nothing it holds outlives the scheduler, dialog recorder or storage;
    // the server stops only after the client is gone.
    m_app.reset();
    m_scheduler.reset();
    m_dialogs.reset();
    m_storage.reset();
    m_server.stop();
}

QString AccountEndToEndTest::signUp(const QString &phone, const QString &name)
{
    AuthRepositoryImpl auth;
    // The captcha is requested for the "register" purpose; the server keeps the code, and
    // latestCode reads it back.
    const auto sent = TaskUtils::waitFor(auth.sendCaptcha(phone, QStringLiteral("register")));
    if (sent.isFailure())
        return QString();
    const auto code = m_server.latestCode(phone.toStdString());
    if (!code)
        return QString();
    const QString password = QStringLiteral("trade2024");
    // The same password is given twice, once for the password field and once for its confirmation.
    const auto registered = TaskUtils::waitFor(
        auth.registerWithPhone(phone, QString::fromStdString(*code), password, password, name));
    if (registered.isFailure())
        return QString();
    // The token is read from storage after registering. Every failure path returns an empty
    // string, so one isEmpty check covers them all.
    return StorageUtils::getToken().value_or(QString());
}

AccountListPage *AccountEndToEndTest::openList()
{
    // The previous app is destroyed before a new one starts, so two clients never run at once.
    m_app.reset();
    m_app = startApp();
    Navigator *navigator = m_app->navigator();
    // Reaching "/dashboard" within 30 seconds marks a finished, signed-in start; on a timeout null
    // is returned and the caller's QVERIFY fails.
    if (!QTest::qWaitFor([navigator] { return navigator->currentRoute() == QStringLiteral("/dashboard"); }, 30000))
        return nullptr;
    navigator->push(QStringLiteral("/account/list"));
    // The cast gives null if the pushed route did not open an AccountListPage.
    return qobject_cast<AccountListPage *>(navigator->currentPage());
}

AccountEditPage *AccountEndToEndTest::currentEditor() const
{
    return qobject_cast<AccountEditPage *>(m_app->navigator()->currentPage());
}

void AccountEndToEndTest::createEditToggleDelete()
{
    // Signing up leaves this new user as the signed-in one for everything that follows.
    m_firstToken = signUp(QStringLiteral("13912345678"), QStringLiteral("老王"));
    QVERIFY(!m_firstToken.isEmpty());
    AccountListPage *list = openList();
    QVERIFY(list);
    // A newly registered user starts with no accounts, so the list must settle on its empty view.
    QTRY_VERIFY_WITH_TIMEOUT(showsEmptyList(list), 30000);

    // Create: every field typed, type B shares, a creation time picked on the calendar and the clock.
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("addAccountButton")), Qt::LeftButton);
    AccountEditPage *editor = currentEditor();
    QVERIFY(editor);
    QVERIFY(!editor->isEditMode());
    auto *type = editor->findChild<QComboBox *>(QStringLiteral("accountTypeCombo"));
    type->setFocus();
    // Down moves from the first entry to the second, whose data is 2; created.accountType is
    // checked against it later.
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(type->currentData().toInt(), 2);
    retype(field(editor, "accountNameEdit"), QStringLiteral("中信建投-主账户"));
    retype(field(editor, "initialFundEdit"), QStringLiteral("50000.5"));
    retype(field(editor, "stampDutyRateEdit"), QStringLiteral("5.00"));
    retype(field(editor, "commissionRateEdit"), QStringLiteral("2.50"));
    retype(field(editor, "minCommissionEdit"), QStringLiteral("5"));
    retype(field(editor, "brokerageEdit"), QStringLiteral("中信建投"));
    retype(field(editor, "remarkEdit"), QStringLiteral("用于A股交易"));

    // The calendar button opens the date dialog, and confirming it opens the time dialog; each is
    // found by object name through the recorder.
    QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("calendarButton")), Qt::LeftButton);
    QDialog *datePicker = m_dialogs->latest(QStringLiteral("datePickerDialog"));
    QVERIFY(datePicker);
    datePicker->findChild<QCalendarWidget *>(QStringLiteral("datePicker"))->setSelectedDate(QDate(2024, 3, 5));
    QVERIFY(pressButton(datePicker, QStringLiteral("确定")));
    QDialog *timePicker = m_dialogs->latest(QStringLiteral("timePickerDialog"));
    QVERIFY(timePicker);
    timePicker->findChild<QTimeEdit *>(QStringLiteral("timePicker"))->setTime(QTime(9, 30));
    QVERIFY(pressButton(timePicker, QStringLiteral("确定")));
    // The picked date and time are joined as "yyyy-MM-dd HH:mm".
    QCOMPARE(field(editor, "createTimeField")->text(), QStringLiteral("2024-03-05 09:30"));

    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->latest(QStringLiteral("successDialog")), 30000);
    QDialog *success = m_dialogs->latest(QStringLiteral("successDialog"));
    QVERIFY(dialogText(success).contains(QStringLiteral("操作成功")));
    QVERIFY(dialogText(success).contains(QStringLiteral("账户创建成功")));
    QVERIFY(pressButton(success, QStringLiteral("返回列表")));
    // Returning to the list must show the same page instance that was pushed earlier.
    QTRY_COMPARE(m_app->navigator()->currentPage(), static_cast<QWidget *>(list));

    // The list, reloaded after the create, shows the figures the service computed: cash equals the fund.
    QTRY_COMPARE_WITH_TIMEOUT(list->table()->rowCount(), 1, 30000);
    QCOMPARE(cell(list, 0, Name), QStringLiteral("中信建投-主账户"));
    // Money has three decimals and thousands separators: 50000.5 is shown as "¥50,000.500". The
    // total equals the initial fund because the market value is 0.
    QCOMPARE(cell(list, 0, InitialFund), QStringLiteral("¥50,000.500"));
    QCOMPARE(cell(list, 0, MarketValue), QStringLiteral("¥0.000"));
    QCOMPARE(cell(list, 0, TotalAsset), QStringLiteral("¥50,000.500"));
    // The rate typed as "2.50" keeps its two decimals after the prefix.
    QCOMPARE(cell(list, 0, CommissionRate), QStringLiteral("万2.50"));
    QCOMPARE(cell(list, 0, MinCommission), QStringLiteral("¥5.000"));
    // Only the date part of the creation time is shown.
    QCOMPARE(cell(list, 0, Created), QStringLiteral("2024-03-05"));
    QCOMPARE(statusOf(list, 0), QStringLiteral("启用"));
    const Account created = list->accounts().at(0);
    QCOMPARE(created.currentFund, 50000.5);
    QCOMPARE(created.accountType, 2);
    QCOMPARE(created.stampDutyRate, 5.0);
    QCOMPARE(created.brokerage, std::optional<QString>(QStringLiteral("中信建投")));
    // The service stores the picked time with seconds appended: "09:30" comes back as "09:30:00".
    QCOMPARE(created.createTime, std::optional<QString>(QStringLiteral("2024-03-05 09:30:00")));

    // Edit: the name and the rate change; the initial fund cannot be typed into.
    QTest::mouseClick(rowWidget<QPushButton>(list, 0, Actions, QStringLiteral("editButton")), Qt::LeftButton);
    editor = currentEditor();
    QVERIFY(editor);
    QVERIFY(editor->isEditMode());
    QLineEdit *fund = field(editor, "initialFundEdit");
    // The fund field is read-only; the keyClicks below check that typing leaves its text
    // unchanged.
    QVERIFY(fund->isReadOnly());
    // In the editor the fund has three decimals and no grouping or currency sign.
    QCOMPARE(fund->text(), QStringLiteral("50000.500"));
    QTest::keyClicks(fund, QStringLiteral("99"));
    QCOMPARE(fund->text(), QStringLiteral("50000.500"));
    QCOMPARE(field(editor, "commissionRateEdit")->text(), QStringLiteral("2.50"));
    retype(field(editor, "accountNameEdit"), QStringLiteral("华泰-副账户"));
    retype(field(editor, "commissionRateEdit"), QStringLiteral("1.8"));
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->latest(QStringLiteral("successDialog")), 30000);
    success = m_dialogs->latest(QStringLiteral("successDialog"));
    QVERIFY(dialogText(success).contains(QStringLiteral("账户编辑成功")));
    QVERIFY(pressButton(success, QStringLiteral("返回列表")));
    QTRY_COMPARE(m_app->navigator()->currentPage(), static_cast<QWidget *>(list));
    QTRY_COMPARE_WITH_TIMEOUT(cell(list, 0, Name), QStringLiteral("华泰-副账户"), 30000);
    QCOMPARE(list->table()->rowCount(), 1);
    // "1.8" as typed is shown with two decimals as "1.80".
    QCOMPARE(cell(list, 0, CommissionRate), QStringLiteral("万1.80"));
    QCOMPARE(cell(list, 0, InitialFund), QStringLiteral("¥50,000.500"));
    QCOMPARE(cell(list, 0, TotalAsset), QStringLiteral("¥50,000.500"));
    QCOMPARE(cell(list, 0, Created), QStringLiteral("2024-03-05"));

    // Disable, then enable, with the batch buttons on the ticked row; the service agrees each time.
    QTest::mouseClick(rowWidget<QCheckBox>(list, 0, Check, QStringLiteral("rowCheckBox")), Qt::LeftButton);
    // The selection holds account ids and not row numbers.
    QCOMPARE(list->selection(), QList<qint64>{created.id});
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("batchDisableButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(list, 0), QStringLiteral("禁用"), 30000);
    // Status 0 is disabled and 1 is enabled; with the only account disabled, asking for enabled
    // accounts gives none.
    QCOMPARE(serviceAccounts().value(0).status, 0);
    QVERIFY(serviceAccounts(1).isEmpty());
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("batchEnableButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(list, 0), QStringLiteral("启用"), 30000);
    QCOMPARE(serviceAccounts(1).size(), 1);
    // No error dialog may have appeared during either toggle.
    QVERIFY(m_dialogs->latest(QStringLiteral("errorDialog")) == nullptr);

    // Delete from its editor, confirmed. (The row's "删除" disables and deletes with two overlapping requests, and
    // its outcome depends on which of them the service takes first.)
    QTest::mouseClick(rowWidget<QPushButton>(list, 0, Actions, QStringLiteral("editButton")), Qt::LeftButton);
    editor = currentEditor();
    QVERIFY(editor);
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QDialog *confirm = m_dialogs->latest(QStringLiteral("deleteAccountDialog"));
    // The confirmation names the account by its edited name.
    QVERIFY(dialogText(confirm).contains(QStringLiteral("确定要删除账户「华泰-副账户」吗？")));
    QVERIFY(pressButton(confirm, QStringLiteral("确认删除")));
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->latest(QStringLiteral("deleteSuccessDialog")), 30000);
    QVERIFY(pressButton(m_dialogs->latest(QStringLiteral("deleteSuccessDialog")), QStringLiteral("确认")));
    QTRY_COMPARE(m_app->navigator()->currentPage(), static_cast<QWidget *>(list));
    QTRY_VERIFY_WITH_TIMEOUT(showsEmptyList(list), 30000);
    QCOMPARE(qobject_cast<QLabel *>(list->table()->emptyView())->text(),
             QStringLiteral("暂无账户数据，点击“新增账户”创建"));
    // The account is gone on the service as well, not only from the page.
    QVERIFY(serviceAccounts().isEmpty());
    QVERIFY(m_dialogs->latest(QStringLiteral("errorDialog")) == nullptr);
}

void AccountEndToEndTest::secondUserSeesOnlyOwnAccounts()
{
    QVERIFY(!m_firstToken.isEmpty());
    // Saving the first user's token makes the repository calls below act as that user.
    StorageUtils::saveToken(m_firstToken);
    AccountRepositoryImpl accounts;
    const auto created = TaskUtils::waitFor(accounts.createAccount(QStringLiteral("老王的账户"), QString(), 20000.0, 3.0,
                                                                   5000.0, std::nullopt, 1, std::nullopt, 5.0));
    QVERIFY(created.isOk());
    const qint64 firstUsersId = created.value().id;

    // The sign-up replaces the stored token, so the list opened next belongs to the second user.
    QVERIFY(!signUp(QStringLiteral("13700001111"), QStringLiteral("小李")).isEmpty());
    AccountListPage *list = openList();
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(showsEmptyList(list), 30000);
    // The page holds no accounts at all, not just an empty-looking table.
    QVERIFY(list->accounts().isEmpty());

    // Naming the other user's account does not reach it either.
    const auto disabled = TaskUtils::waitFor(accounts.batchUpdateStatus({firstUsersId}, 0));
    QVERIFY(disabled.isFailure());
    // Switching back to the first user confirms that the refused request left the account's status
    // at 1.
    StorageUtils::saveToken(m_firstToken);
    const QList<Account> firstUsers = serviceAccounts();
    QCOMPARE(firstUsers.size(), 1);
    QCOMPARE(firstUsers.at(0).status, 1);
}

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AccountEndToEndTest)
#include "tst_account_end_to_end.moc"
