// The account form in both modes and both layouts: defaults, checks, the events it sends, the creation-time pickers,
// and its answers to the state machine (success dialogs, "继续新增", delete, failures).
#include "AccountTestSupport.h"
#include "GuiTestSupport.h"

#include "features/account/bloc/AccountBloc.h"
#include "features/account/presentation/pages/AccountEditPage.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace AccountTest;
using namespace GuiTest;

namespace {

// Finds a named child, as a line edit unless told otherwise, since most fields are; gives null
// when no child has that name.
template<typename T = QLineEdit>
T *child(QWidget *page, const QString &name)
{
    return page->findChild<T *>(name);
}

// A field's check message lives in a label named after the field plus "Error"; a hidden or missing
// label counts as no message.
QString errorText(QWidget *page, const QString &field)
{
    auto *label = page->findChild<QLabel *>(field + QStringLiteral("Error"));
    return label && !label->isHidden() ? label->text() : QString();
}

// Finds a dialog button by its text; gives null for a null dialog or no match, so the QVERIFY on
// the result fails instead of crashing.
QPushButton *dialogButton(QDialog *dialog, const QString &text)
{
    if (!dialog)
        return nullptr;
    for (auto *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Stored amounts are in thousandths of what the form shows: 12345678 appears as 12345.678 and 5000
// as 5.000; the seconds of createTime are hidden in the field but expected back on save.
Account sampleAccount()
{
    Account a = account(42, QStringLiteral("中信建投-主账户"));
    a.brokerage = QStringLiteral("中信建投");
    a.initialFund = 12345678;
    a.commissionRate = 2.5;
    a.minCommission = 5000;
    a.stampDutyRate = 1.0;
    a.accountType = 2;
    a.createTime = QStringLiteral("2024-03-05 09:30:15");
    return a;
}

} // namespace

class AccountEditPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createModeDefaultsAndEvent();
    void checks_data();
    void checks();
    void editModeShowsAndSendsBack();
    void continueCreatingKeepsTypeAndTime();
    void returnToListClosesWithTrue();
    void createTimePickers();
    void narrowLayout();
    void deleteWithConfirmation();
    void failureKeepsValues();

private:
    // Width 900 gives the wide layout and 500 the narrow one; narrowLayout shows 501 is already
    // wide.
    std::unique_ptr<AccountEditPage> open(std::optional<Account> account = std::nullopt, int width = 900);

    std::shared_ptr<ScriptedAccountRepository> m_repository;
    std::unique_ptr<AccountBloc> m_bloc;
    // Collects the dialogs the page opens so tests can fetch them by object name.
    std::unique_ptr<DialogRecorder> m_dialogs;
};

void AccountEditPageTest::init()
{
    m_repository = std::make_shared<ScriptedAccountRepository>();
    m_bloc = std::make_unique<AccountBloc>(m_repository);
    m_dialogs = std::make_unique<DialogRecorder>();
}

void AccountEditPageTest::cleanup()
{
    // Dialogs still open are rejected before the machine and repository go.
    for (QDialog *dialog : m_dialogs->open())
        dialog->reject();
    m_dialogs.reset();
    m_bloc.reset();
    m_repository.reset();
}

std::unique_ptr<AccountEditPage> AccountEditPageTest::open(std::optional<Account> account, int width)
{
    // The page takes the machine by reference, so m_bloc must outlive it; each test's page is a
    // local released before cleanup().
    auto page = std::make_unique<AccountEditPage>(*m_bloc, std::move(account));
    page->resize(width, 700);
    page->show();
    // Lets show and layout events run before the test reads any widget.
    QCoreApplication::processEvents();
    return page;
}

void AccountEditPageTest::createModeDefaultsAndEvent()
{
    // Brackets the page's construction, so the default creation time must be the current time,
    // taken while the page was built.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    auto page = open();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QCOMPARE(child<QLabel>(page.get(), "titleLabel")->text(), QStringLiteral("新增账户"));
    QCOMPARE(child(page.get(), "initialFundEdit")->text(), QStringLiteral("10000.00"));
    QCOMPARE(child(page.get(), "commissionRateEdit")->text(), QStringLiteral("3.00"));
    QCOMPARE(child(page.get(), "minCommissionEdit")->text(), QStringLiteral("5.00"));
    QCOMPARE(child(page.get(), "stampDutyRateEdit")->text(), QStringLiteral("5.00"));
    QCOMPARE(child<QComboBox>(page.get(), "accountTypeCombo")->currentData().toInt(), 1);
    QCOMPARE(child<QLabel>(page.get(), "initialFundEditLabel")->text(), QStringLiteral("初始资金（元）*"));
    QCOMPARE(child<QLabel>(page.get(), "createTimeFieldLabel")->text(), QStringLiteral("创建时间 *"));
    QVERIFY(child<QToolButton>(page.get(), "calendarButton"));
    QVERIFY(!child<QPushButton>(page.get(), "deleteButton"));
    // The creation time can be changed only through the pickers, not typed in.
    QVERIFY(child(page.get(), "createTimeField")->isReadOnly());
    QVERIFY(!child(page.get(), "initialFundEdit")->isReadOnly());
    const qint64 chosen = page->chosenCreateTime().value_or(-1);
    QVERIFY(chosen >= before && chosen <= after);
    // The field shows minutes, while chosenCreateTime keeps whole milliseconds.
    QCOMPARE(child(page.get(), "createTimeField")->text(),
             QDateTime::fromMSecsSinceEpoch(chosen).toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    if (const QString dir = qEnvironmentVariable("BRINDLOW_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(page->grab().save(dir + QStringLiteral("/account_edit_create.png")));
    // Spaces around the name are trimmed before it is sent.
    child(page.get(), "accountNameEdit")->setText(QStringLiteral("  主账户 "));
    QTest::mouseClick(child<QPushButton>(page.get(), "saveButton"), Qt::LeftButton);
    QTRY_COMPARE(m_repository->calls, QStringList{"create"});
    QCOMPARE(m_repository->lastName, QStringLiteral("主账户"));
    QCOMPARE(m_repository->lastBrokerage, QString());
    // The form sends the fund as shown, 10000.00 as 10000.0, and the data layer scales it by 1000
    // later; the minimum commission 5.00 is already sent as 5000.0.
    QCOMPARE(m_repository->lastInitialFund, 10000.0);
    QCOMPARE(m_repository->lastCommissionRate, 3.0);
    QCOMPARE(m_repository->lastMinCommission, 5000.0);
    QCOMPARE(m_repository->lastStampDutyRate, 5.0);
    QCOMPARE(m_repository->lastAccountType, 1);
    QCOMPARE(m_repository->lastRemark, std::nullopt);
    QCOMPARE(m_repository->lastCreateTime, std::optional<qint64>(chosen));
}

void AccountEditPageTest::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted

    QTest::newRow("blank name") << "accountNameEdit" << "   " << "请输入账户名称";
    QTest::newRow("empty fund") << "initialFundEdit" << "" << "请输入金额";
    QTest::newRow("zero fund") << "initialFundEdit" << "0" << "请输入大于0的有效金额";
    // Zero and text share one message, while an empty field has its own.
    QTest::newRow("fund not a number") << "initialFundEdit" << "abc" << "请输入大于0的有效金额";
    QTest::newRow("zero commission rate") << "commissionRateEdit" << "0" << "请输入大于0的有效数值";
    QTest::newRow("empty stamp duty") << "stampDutyRateEdit" << " " << "请输入数值";
    // The minimum commission allows zero but not negatives, unlike fund and commission rate, which
    // must be above zero.
    QTest::newRow("negative minimum") << "minCommissionEdit" << "-0.01" << "请输入大于等于0的有效数值";
    QTest::newRow("zero minimum is fine") << "minCommissionEdit" << "0" << "";
}

void AccountEditPageTest::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);

    auto page = open();
    // A valid name is filled in unless the name is the field under test, so the only message
    // possible is the one for the tested field.
    if (field != "accountNameEdit")
        child(page.get(), "accountNameEdit")->setText(QStringLiteral("主账户"));
    child(page.get(), field)->setText(text);
    // Nothing is checked before "保存".
    QCOMPARE(errorText(page.get(), field), QString());
    QTest::mouseClick(child<QPushButton>(page.get(), "saveButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(errorText(page.get(), field), message);
    // An accepted form sends exactly one create; a rejected one sends nothing.
    QCOMPARE(m_repository->calls.size(), message.isEmpty() ? 1 : 0);
}

void AccountEditPageTest::editModeShowsAndSendsBack()
{
    auto page = open(sampleAccount());
    QCOMPARE(child<QLabel>(page.get(), "titleLabel")->text(), QStringLiteral("编辑账户"));
    // The stored 12345678 shows divided by 1000 with three decimals, while the create default
    // shows two.
    QCOMPARE(child(page.get(), "initialFundEdit")->text(), QStringLiteral("12345.678"));
    QCOMPARE(child(page.get(), "minCommissionEdit")->text(), QStringLiteral("5.000"));
    QCOMPARE(child(page.get(), "commissionRateEdit")->text(), QStringLiteral("2.50"));
    QCOMPARE(child(page.get(), "stampDutyRateEdit")->text(), QStringLiteral("1.00"));
    QCOMPARE(child(page.get(), "brokerageEdit")->text(), QStringLiteral("中信建投"));
    QCOMPARE(child<QComboBox>(page.get(), "accountTypeCombo")->currentData().toInt(), 2);
    QCOMPARE(child(page.get(), "createTimeField")->text(), QStringLiteral("2024-03-05 09:30"));
    QCOMPARE(child<QLabel>(page.get(), "initialFundEditLabel")->text(), QStringLiteral("初始资金（元）"));
    // In edit mode the fund cannot be changed and there is no calendar button, yet the stored
    // creation time is still sent back.
    QVERIFY(child(page.get(), "initialFundEdit")->isReadOnly());
    QVERIFY(!child<QToolButton>(page.get(), "calendarButton"));
    QVERIFY(child<QPushButton>(page.get(), "deleteButton")->isVisible());

    child(page.get(), "remarkEdit")->setText(QStringLiteral("备注"));
    QTest::mouseClick(child<QPushButton>(page.get(), "saveButton"), Qt::LeftButton);
    QTRY_COMPARE(m_repository->calls, QStringList{"edit 42"});
    // Read back from 12345678 and sent unchanged once converted again.
    QCOMPARE(qint64(std::round(m_repository->lastInitialFund * 1000)), qint64(12345678));
    QCOMPARE(m_repository->lastMinCommission, 5000.0);
    QCOMPARE(m_repository->lastAccountType, 2);
    QCOMPARE(m_repository->lastRemark, std::optional<QString>(QStringLiteral("备注")));
    // The seconds of the stored time, hidden in the field, are kept in what is sent.
    QCOMPARE(m_repository->lastCreateTime,
             std::optional<qint64>(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)).toMSecsSinceEpoch()));

    // The success dialog of an edit offers only "返回列表".
    QDialog *dialog = m_dialogs->latest("successDialog");
    QVERIFY(dialog);
    QVERIFY(dialogButton(dialog, "返回列表"));
    QVERIFY(!dialogButton(dialog, "继续新增"));
    QVERIFY(dialog->findChild<QLabel *>()->parentWidget());
}

void AccountEditPageTest::continueCreatingKeepsTypeAndTime()
{
    auto page = open();
    // Index 1 of the type list carries type 2.
    child<QComboBox>(page.get(), "accountTypeCombo")->setCurrentIndex(1);
    child(page.get(), "accountNameEdit")->setText(QStringLiteral("主账户"));
    child(page.get(), "brokerageEdit")->setText(QStringLiteral("招商"));
    child(page.get(), "remarkEdit")->setText(QStringLiteral("备注"));
    child(page.get(), "commissionRateEdit")->setText(QStringLiteral("1.2"));
    // Kept to show that the chosen time survives "继续新增".
    const auto chosen = page->chosenCreateTime();
    QTest::mouseClick(child<QPushButton>(page.get(), "saveButton"), Qt::LeftButton);

    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = m_dialogs->latest("successDialog")));
    QVERIFY(dialog->findChildren<QLabel *>().size() >= 2);
    bool messageShown = false;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        messageShown = messageShown || label->text() == QStringLiteral("账户创建成功");
    QVERIFY(messageShown);
    QTest::mouseClick(dialogButton(dialog, "继续新增"), Qt::LeftButton);
    // The dialog closes and the page stays open for the next account.
    QTRY_VERIFY(!m_dialogs->latest("successDialog"));

    QCOMPARE(child(page.get(), "accountNameEdit")->text(), QString());
    QCOMPARE(child(page.get(), "brokerageEdit")->text(), QString());
    QCOMPARE(child(page.get(), "remarkEdit")->text(), QString());
    // Each text field and rate returns to its create default; only the type and the creation time
    // carry over.
    QCOMPARE(child(page.get(), "commissionRateEdit")->text(), QStringLiteral("3.00"));
    QCOMPARE(child(page.get(), "initialFundEdit")->text(), QStringLiteral("10000.00"));
    QCOMPARE(child<QComboBox>(page.get(), "accountTypeCombo")->currentData().toInt(), 2);
    QCOMPARE(page->chosenCreateTime(), chosen);
    QVERIFY(page->isVisible());
}

void AccountEditPageTest::returnToListClosesWithTrue()
{
    auto page = open();
    QSignalSpy finished(page.get(), &AccountEditPage::finished);
    child(page.get(), "accountNameEdit")->setText(QStringLiteral("主账户"));
    QTest::mouseClick(child<QPushButton>(page.get(), "saveButton"), Qt::LeftButton);
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = m_dialogs->latest("successDialog")));
    QTest::mouseClick(dialogButton(dialog, "返回列表"), Qt::LeftButton);
    // The click emits finished at once, before any event processing, with true after a save.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);

    // "取消" closes without a result.
    auto other = open();
    QSignalSpy cancelled(other.get(), &AccountEditPage::finished);
    // Cancel needs no dialog and emits finished(false) at once.
    QTest::mouseClick(child<QPushButton>(other.get(), "cancelButton"), Qt::LeftButton);
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(cancelled.first().first().toBool(), false);
}

void AccountEditPageTest::createTimePickers()
{
    auto page = open();
    const auto original = page->chosenCreateTime();
    const QDate day(2021, 6, 15);

    // A day picked, then the time picker dismissed: nothing changes.
    QTest::mouseClick(child<QToolButton>(page.get(), "calendarButton"), Qt::LeftButton);
    // The date dialog is there at once after the click; the time dialog is awaited with QTRY
    // because it follows the date dialog's acceptance.
    QDialog *dates = m_dialogs->latest("datePickerDialog");
    QVERIFY(dates);
    auto *calendar = dates->findChild<QCalendarWidget *>("datePicker");
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    // Days after today cannot be picked, and the calendar starts on today.
    QCOMPARE(calendar->maximumDate(), QDate::currentDate());
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
    calendar->setSelectedDate(day);
    QTest::mouseClick(dates->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    QDialog *times = nullptr;
    QTRY_VERIFY((times = m_dialogs->latest("timePickerDialog")));
    // Cancelling the time step discards the day picked in the date step.
    QTest::mouseClick(times->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(page->chosenCreateTime(), original);

    // Both picked: that day at that hour and minute, seconds zero.
    QTest::mouseClick(child<QToolButton>(page.get(), "calendarButton"), Qt::LeftButton);
    dates = m_dialogs->latest("datePickerDialog");
    dates->findChild<QCalendarWidget *>("datePicker")->setSelectedDate(day);
    QTest::mouseClick(dates->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    QTRY_VERIFY((times = m_dialogs->latest("timePickerDialog")));
    // Seconds cannot be picked, so the result has seconds 0.
    times->findChild<QTimeEdit *>("timePicker")->setTime(QTime(14, 5));
    QTest::mouseClick(times->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    QTRY_COMPARE(page->chosenCreateTime(),
                 std::optional<qint64>(QDateTime(day, QTime(14, 5, 0)).toMSecsSinceEpoch()));
    QCOMPARE(child(page.get(), "createTimeField")->text(), QStringLiteral("2021-06-15 14:05"));
}

void AccountEditPageTest::narrowLayout()
{
    auto page = open(sampleAccount(), 500);
    // 500 is below the wide threshold, and 501 already reaches it.
    QVERIFY(!page->isWideLayout());
    if (const QString dir = qEnvironmentVariable("BRINDLOW_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(page->grab().save(dir + QStringLiteral("/account_edit_narrow.png")));
    QVERIFY(!child<QPushButton>(page.get(), "cancelButton")->isVisible());
    QVERIFY(!child<QPushButton>(page.get(), "deleteButton")->isVisible());
    // In the narrow layout an icon button replaces the delete text button, and cancel is hidden.
    QVERIFY(child<QToolButton>(page.get(), "deleteIconButton")->isVisible());
    auto *typeBlock = page->findChild<QWidget *>("accountTypeComboBlock");
    auto *nameBlock = page->findChild<QWidget *>("accountNameEditBlock");
    // Narrow: the type block stands above the name block.
    QVERIFY(nameBlock->geometry().top() > typeBlock->geometry().bottom());

    page->resize(501, 700);
    QCoreApplication::processEvents();
    QVERIFY(page->isWideLayout());
    QVERIFY(child<QPushButton>(page.get(), "cancelButton")->isVisible());
    // Wide: the two blocks share a row, with name to the right of type.
    QCOMPARE(nameBlock->geometry().top(), typeBlock->geometry().top());
    QVERIFY(nameBlock->geometry().left() > typeBlock->geometry().right());
}

void AccountEditPageTest::deleteWithConfirmation()
{
    auto page = open(sampleAccount());
    QSignalSpy finished(page.get(), &AccountEditPage::finished);
    QTest::mouseClick(child<QPushButton>(page.get(), "deleteButton"), Qt::LeftButton);
    // The confirmation opens at once on the click, so no QTRY is needed.
    QDialog *confirm = m_dialogs->latest("deleteAccountDialog");
    QVERIFY(confirm);
    QCOMPARE(confirm->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("确认删除账户"));
    bool bodyShown = false;
    for (QLabel *label : confirm->findChildren<QLabel *>())
        bodyShown = bodyShown || label->text() == QStringLiteral("确定要删除账户「中信建投-主账户」吗？");
    QVERIFY(bodyShown);

    // "取消" sends nothing.
    QTest::mouseClick(dialogButton(confirm, "取消"), Qt::LeftButton);
    // Cancelling the confirmation sends no delete.
    QVERIFY(m_repository->calls.isEmpty());

    QTest::mouseClick(child<QPushButton>(page.get(), "deleteButton"), Qt::LeftButton);
    confirm = m_dialogs->latest("deleteAccountDialog");
    QTest::mouseClick(dialogButton(confirm, "确认删除"), Qt::LeftButton);
    QTRY_COMPARE(m_repository->calls, QStringList{"delete 42"});
    QDialog *done = nullptr;
    QTRY_VERIFY((done = m_dialogs->latest("deleteSuccessDialog")));
    // A delete shows its own success dialog, not the one used for saving.
    QVERIFY(!m_dialogs->latest("successDialog"));
    QTest::mouseClick(dialogButton(done, "确认"), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    // Confirming the delete success dialog ends the page with true.
    QCOMPARE(finished.first().first().toBool(), true);
}

void AccountEditPageTest::failureKeepsValues()
{
    // Held, so the loading state lasts while the disabled form is checked.
    m_repository->hold = true;
    m_repository->saveResult = Failure(BusinessFailure(QStringLiteral("账户名称已存在"), 400));
    auto page = open();
    child(page.get(), "accountNameEdit")->setText(QStringLiteral("主账户"));
    QTest::mouseClick(child<QPushButton>(page.get(), "saveButton"), Qt::LeftButton);

    // While the machine loads, the form and its buttons are disabled and "保存" shows progress.
    auto *save = child<QPushButton>(page.get(), "saveButton");
    // The button's label is cleared while the progress widget is visible.
    QVERIFY(!save->isEnabled());
    QVERIFY(save->text().isEmpty());
    QVERIFY(page->findChild<QWidget *>("saveProgress")->isVisible());
    QVERIFY(!child(page.get(), "accountNameEdit")->isEnabled());

    m_repository->gates.at(0)->open();
    QDialog *error = nullptr;
    QTRY_VERIFY((error = m_dialogs->latest("errorDialog")));
    // The failure message is shown after the prefix "提示：".
    QCOMPARE(error->findChild<QLabel *>("messageLabel")->text(), QStringLiteral("提示：账户名称已存在"));
    // Once the failure arrives the save button is enabled again with its label back, and the
    // entered name is kept for another try.
    QVERIFY(save->isEnabled());
    QCOMPARE(save->text(), QStringLiteral("保存"));
    QCOMPARE(child(page.get(), "accountNameEdit")->text(), QStringLiteral("主账户"));
}

QTEST_MAIN(AccountEditPageTest)
#include "tst_account_edit_page.moc"
