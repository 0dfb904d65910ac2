// The account list: loading, empty and error views, cell formats, selection and select-all (pruned on reload),
// batch operations with their refusal and confirmation, notices and reloads, and the fee comparison panel.
#include "AccountTestSupport.h"
#include "GuiTestSupport.h"

#include "features/account/bloc/AccountBloc.h"
#include "features/account/presentation/pages/AccountListPage.h"
#include "features/account/presentation/widgets/FeeComparisonTable.h"
#include "shared/table/FluentTable.h"
#include "shared/views/MessageBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace AccountTest;
using namespace GuiTest;

namespace {

// Matches a button by its exact text; returns null for a null dialog or when no button matches.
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

QList<Account> threeAccounts()
{
    // Account 1 carries the figures that cellFormats checks: the initial fund 10000000 is expected
    // as "¥10,000.000" and the minimum commission 5000 as "¥5.000", while the market value 1234.5
    // shows as "¥1,234.500" and the total -1 as "-¥1.000".
    Account a = account(1, QStringLiteral("甲"));
    a.initialFund = 10000000;
    a.commissionRate = 2.5;
    a.minCommission = 5000;
    a.currentMarketValue = 1234.5;
    a.totalAsset = -1;
    a.createTime = QStringLiteral("2024-03-05 09:30:15");
    Account b = account(2, QStringLiteral("乙"));
    // Status 0 gives account 2 the disabled badge; its creation cell is expected as "-".
    b.status = 0;
    Account c = account(3, QStringLiteral("丙"));
    return {a, b, c};
}

} // namespace

class AccountListPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyList();
    void cellFormats();
    void selectAllAndPruningOnReload();
    void batchRefusedWithoutSelection_data();
    void batchRefusedWithoutSelection();
    void batchDeleteConfirmsThenDisablesAndDeletes();
    void deleteAfterAFailedDisableDeletesNothing();
    void successShowsNoticeAndReloads();
    void failedLoadShowsErrorViewAndRetries();
    void feeComparisonPanel();
    void feeComparisonRows();

private:
    std::unique_ptr<AccountListPage> open();
    QCheckBox *rowCheckBox(AccountListPage *page, int row);
    QPushButton *rowButton(AccountListPage *page, int row, const QString &name);

    // Shared with the bloc. Tests set its replies through listResult, batchResult and feeResult,
    // and read each request back from calls as a string such as "status 3,1 -> 0". While hold is
    // set, requests wait on entries in gates until the test opens them.
    std::shared_ptr<ScriptedAccountRepository> m_repository;
    std::unique_ptr<AccountBloc> m_bloc;
    std::unique_ptr<DialogRecorder> m_dialogs;
    std::unique_ptr<ManualScheduler> m_scheduler;
};

// init runs before every test function, so each one starts with a fresh repository, bloc and
// recorders.
void AccountListPageTest::init()
{
    m_repository = std::make_shared<ScriptedAccountRepository>();
    m_bloc = std::make_unique<AccountBloc>(m_repository);
    m_dialogs = std::make_unique<DialogRecorder>();
    m_scheduler = std::make_unique<ManualScheduler>();
}

void AccountListPageTest::cleanup()
{
    // Open dialogs are rejected first, so none of them outlives the objects torn down after them.
    for (QDialog *dialog : m_dialogs->open())
        dialog->reject();
    m_dialogs.reset();
    m_scheduler.reset();
    m_bloc.reset();
    m_repository.reset();
}

std::unique_ptr<AccountListPage> AccountListPageTest::open()
{
    // Showing the page and processing events starts the first load; emptyList expects the single
    // "list all" call right after open().
    auto page = std::make_unique<AccountListPage>(*m_bloc);
    page->resize(1400, 700);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

QCheckBox *AccountListPageTest::rowCheckBox(AccountListPage *page, int row)
{
    // Column 0 holds each row's checkbox and column 9 its action buttons.
    QWidget *cell = page->table()->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

QPushButton *AccountListPageTest::rowButton(AccountListPage *page, int row, const QString &name)
{
    QWidget *cell = page->table()->cellWidget(row, 9);
    // Returns null until the row's action cell exists, so callers can wait on it with QTRY_VERIFY.
    return cell ? cell->findChild<QPushButton *>(name) : nullptr;
}

void AccountListPageTest::emptyList()
{
    auto page = open();
    // Opening the page makes exactly one request.
    QCOMPARE(m_repository->calls, QStringList{"list all"});
    QTRY_VERIFY(page->table()->isShowingEmptyView());
    auto *empty = qobject_cast<QLabel *>(page->table()->emptyView());
    QCOMPARE(empty->text(), QStringLiteral("暂无账户数据，点击“新增账户”创建"));
    QVERIFY(empty->isVisible());
    // Select-all stays unchecked when no rows are listed.
    QVERIFY(!page->findChild<QCheckBox *>("selectAllCheckBox")->isChecked());
}

void AccountListPageTest::cellFormats()
{
    m_repository->listResult = threeAccounts();
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QAbstractItemModel *model = page->table()->model();
    auto cell = [model](int row, int column) { return model->index(row, column).data().toString(); };
    QCOMPARE(cell(0, 1), QStringLiteral("甲"));
    QCOMPARE(cell(0, 2), QStringLiteral("¥10,000.000"));
    QCOMPARE(cell(0, 3), QStringLiteral("¥1,234.500"));
    // A negative amount puts the minus sign before the currency sign.
    QCOMPARE(cell(0, 4), QStringLiteral("-¥1.000"));
    QCOMPARE(cell(0, 5), QStringLiteral("万2.50"));
    QCOMPARE(cell(0, 6), QStringLiteral("¥5.000"));
    QCOMPARE(cell(0, 8), QStringLiteral("2024-03-05"));
    QCOMPARE(cell(1, 8), QStringLiteral("-"));
    QCOMPARE(page->table()->cellWidget(0, 7)->findChild<QLabel *>("statusBadge")->text(), QStringLiteral("启用"));
    QCOMPARE(page->table()->cellWidget(1, 7)->findChild<QLabel *>("statusBadge")->text(), QStringLiteral("禁用"));
    QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("初始资金"));
    // The mask drops the vertical alignment bits, so only the horizontal right alignment is
    // compared.
    QCOMPARE(Qt::Alignment(model->index(0, 2).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void AccountListPageTest::selectAllAndPruningOnReload()
{
    m_repository->listResult = threeAccounts();
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    auto *selectAll = page->findChild<QCheckBox *>("selectAllCheckBox");

    QTest::mouseClick(rowCheckBox(page.get(), 2), Qt::LeftButton);
    // Row 2 holds account 3, so the selection lists id 3.
    QCOMPARE(page->selection(), QList<qint64>{3});
    QVERIFY(!selectAll->isChecked());

    selectAll->click();
    // Select-all fills the selection in listed order, whatever was ticked before.
    QCOMPARE(page->selection(), QList<qint64>({1, 2, 3}));
    QVERIFY(selectAll->isChecked());
    QVERIFY(rowCheckBox(page.get(), 0)->isChecked());

    // Unticking one row unticks select-all.
    QTest::mouseClick(rowCheckBox(page.get(), 0), Qt::LeftButton);
    // Unticking account 1 leaves the others in their order.
    QCOMPARE(page->selection(), QList<qint64>({2, 3}));
    QVERIFY(!selectAll->isChecked());
    selectAll->click();
    QCOMPARE(page->selection().size(), 3);

    // Account 3 disappears; the reload prunes it from the selection, so the box stays true to what is listed and
    // the next batch names only listed accounts.
    m_repository->listResult = threeAccounts().mid(0, 2);
    m_bloc->add(AccountGetListEvent{});
    QTRY_COMPARE(page->table()->rowCount(), 2);
    QCOMPARE(page->selection(), QList<qint64>({1, 2}));
    // Select-all stays checked because every remaining listed row is still selected.
    QVERIFY(selectAll->isChecked());
    QTest::mouseClick(page->findChild<QPushButton *>("batchEnableButton"), Qt::LeftButton);
    // The batch names only the pruned selection, "1,2".
    QTRY_VERIFY(m_repository->calls.contains("status 1,2 -> 1"));

    selectAll->click();
    // Clicking select-all while it is checked clears the whole selection.
    QVERIFY(page->selection().isEmpty());
}

void AccountListPageTest::batchRefusedWithoutSelection_data()
{
    // Each data row runs the test once, for one batch button.
    QTest::addColumn<QString>("button");
    QTest::newRow("enable") << "batchEnableButton";
    QTest::newRow("disable") << "batchDisableButton";
    QTest::newRow("delete") << "batchDeleteButton";
}

void AccountListPageTest::batchRefusedWithoutSelection()
{
    QFETCH(QString, button);
    m_repository->listResult = threeAccounts();
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    QDialog *error = m_dialogs->latest("errorDialog");
    QVERIFY(error);
    QCOMPARE(error->findChild<QLabel *>("messageLabel")->text(), QStringLiteral("提示：请先选择要操作的账户"));
    // Delete with nothing selected shows no confirmation either, and no request goes out beyond
    // the first load.
    QVERIFY(!m_dialogs->latest("confirmDeleteDialog"));
    QCOMPARE(m_repository->calls, QStringList{"list all"});
}

void AccountListPageTest::batchDeleteConfirmsThenDisablesAndDeletes()
{
    m_repository->listResult = threeAccounts();
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QTest::mouseClick(rowCheckBox(page.get(), 2), Qt::LeftButton);
    // Ticking account 3 and then account 1 sets the order "3,1" seen in the requests below.
    QTest::mouseClick(rowCheckBox(page.get(), 0), Qt::LeftButton);

    QTest::mouseClick(page->findChild<QPushButton *>("batchDeleteButton"), Qt::LeftButton);
    QDialog *confirm = m_dialogs->latest("confirmDeleteDialog");
    QVERIFY(confirm);
    QCOMPARE(confirm->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("确认删除"));
    // Cancelling sends no request.
    QTest::mouseClick(dialogButton(confirm, "取消"), Qt::LeftButton);
    QCOMPARE(m_repository->calls, QStringList{"list all"});

    // With hold set, the disable request stays pending, so the test can see that no delete has
    // started yet.
    m_repository->hold = true;
    QTest::mouseClick(page->findChild<QPushButton *>("batchDeleteButton"), Qt::LeftButton);
    QTest::mouseClick(dialogButton(m_dialogs->latest("confirmDeleteDialog"), "确认删除"), Qt::LeftButton);
    // Disabled first; the deletes wait for its answer, since a delete answered first would make the
    // disable fail on an account already gone.
    QCOMPARE(m_repository->calls, QStringList({"list all", "status 3,1 -> 0"}));
    m_repository->hold = false;
    // Clearing hold before the first gate opens lets the deletes that follow run without waiting.
    m_repository->gates.at(0)->open();
    // Then deleted back to back, in selection order.
    QTRY_VERIFY(m_repository->calls.contains("delete 1"));
    QCOMPARE(m_repository->calls.mid(0, 4), QStringList({"list all", "status 3,1 -> 0", "delete 3", "delete 1"}));
    QVERIFY(!m_dialogs->latest("errorDialog"));

    // A row's "删除" asks the same and touches only that account, leaving the selection alone.
    for (auto &gate : m_repository->gates)
        gate->open();
    QTRY_VERIFY(m_repository->calls.count("list all") >= 2);
    // Clearing the log lets the single-row delete's calls be checked on their own.
    m_repository->calls.clear();
    // Waits for row 1's buttons to exist again after the reload.
    QTRY_VERIFY(rowButton(page.get(), 1, "deleteButton"));
    const QList<qint64> selection = page->selection();
    QTest::mouseClick(rowButton(page.get(), 1, "deleteButton"), Qt::LeftButton);
    QTest::mouseClick(dialogButton(m_dialogs->latest("confirmDeleteDialog"), "确认删除"), Qt::LeftButton);
    QTRY_VERIFY(m_repository->calls.contains("delete 2"));
    QStringList operations = m_repository->calls;
    operations.removeAll("list all");
    QCOMPARE(operations, QStringList({"status 2 -> 0", "delete 2"}));
    QCOMPARE(page->selection(), selection);
}

void AccountListPageTest::deleteAfterAFailedDisableDeletesNothing()
{
    m_repository->listResult = threeAccounts();
    // batchResult is the reply to status updates, so the disable before the delete fails with a
    // 500.
    m_repository->batchResult = Failure(ServerFailure(QStringLiteral("服务器返回异常"), 500));
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QTest::mouseClick(rowCheckBox(page.get(), 0), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QPushButton *>("batchDeleteButton"), Qt::LeftButton);
    QTest::mouseClick(dialogButton(m_dialogs->latest("confirmDeleteDialog"), "确认删除"), Qt::LeftButton);
    QTRY_VERIFY(m_dialogs->latest("errorDialog"));
    // After the failed disable, no delete request is sent.
    QCOMPARE(m_repository->calls, QStringList({"list all", "status 1 -> 0"}));

    // A later disable that succeeds on its own deletes nothing either.
    m_repository->batchResult = QList<Account>{};
    QTest::mouseClick(page->findChild<QPushButton *>("batchDisableButton"), Qt::LeftButton);
    QTRY_COMPARE(m_repository->calls.count("status 1 -> 0"), 2);
    QTRY_VERIFY(m_repository->calls.count("list all") >= 2);
    QVERIFY(!m_repository->calls.join(u' ').contains(QStringLiteral("delete")));
}

void AccountListPageTest::successShowsNoticeAndReloads()
{
    m_repository->listResult = threeAccounts();
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QTest::mouseClick(rowCheckBox(page.get(), 1), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QPushButton *>("batchDisableButton"), Qt::LeftButton);
    // Exact order: the first load, the status update, then the reload it triggers.
    QTRY_COMPARE(m_repository->calls, QStringList({"list all", "status 2 -> 0", "list all"}));
    QStringList notices;
    // Notices are gathered from every MessageBar in the window, and exactly one must show.
    for (MessageBar *bar : page->window()->findChildren<MessageBar *>())
        notices << bar->message();
    QCOMPARE(notices, QStringList{"账户批量禁用成功"});
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QVERIFY(!m_dialogs->latest("errorDialog"));
}

void AccountListPageTest::failedLoadShowsErrorViewAndRetries()
{
    m_repository->listResult = Failure(ServerFailure(QStringLiteral("服务器返回异常"), 500));
    // The answer arrives once the page is on screen, as it does over the network.
    m_repository->hold = true;
    auto page = open();
    QVERIFY(page->findChild<QWidget *>("loadingView")->isVisible());
    m_repository->hold = false;
    m_repository->gates.at(0)->open();
    QWidget *view = nullptr;
    // The assignment inside the condition keeps the view for the retry button below.
    QTRY_VERIFY((view = page->findChild<QWidget *>("errorView")) && view->isVisible());
    QCOMPARE(view->findChild<QLabel *>("messageLabel")->text(), QStringLiteral("服务器返回异常"));
    QVERIFY(m_dialogs->latest("errorDialog"));

    m_repository->listResult = threeAccounts();
    // Retry sends a second list request, which now returns the three accounts.
    QTest::mouseClick(view->findChild<QPushButton *>("retryButton"), Qt::LeftButton);
    QTRY_COMPARE(page->table()->rowCount(), 3);
    QCOMPARE(m_repository->calls, QStringList({"list all", "list all"}));
    QVERIFY(page->findChild<QWidget *>("listView")->isVisible());
}

void AccountListPageTest::feeComparisonPanel()
{
    m_repository->listResult = threeAccounts();
    // Replies are given for two levels only; the third level gets none.
    m_repository->feeResult = QMap<QString, double>{{"normal", 5.5}, {"vip25", 2.5}};
    auto page = open();
    QTRY_COMPARE(page->table()->rowCount(), 3);
    auto *panel = page->findChild<QWidget *>("feeComparisonPanel");
    // The panel stays hidden until a row's fee button is pressed.
    QVERIFY(!panel->isVisible());

    m_repository->hold = true;
    QTest::mouseClick(rowButton(page.get(), 1, "feeButton"), Qt::LeftButton);
    // The request records the amount and the trade count; 100 matches the annual column's header.
    QCOMPARE(m_repository->calls.last(), QStringLiteral("fees 1000000.0 x 100"));
    // While it loads the list stays and the panel shows progress.
    QVERIFY(panel->isVisible());
    QVERIFY(page->findChild<QWidget *>("listView")->isVisible());
    QVERIFY(page->findChild<QWidget *>("panelLoading")->isVisible());
    QCOMPARE(page->findChild<QLabel *>("panelTitle")->text(), QStringLiteral("乙 - 费率对比"));

    m_repository->gates.back()->open();
    FeeComparisonTable *fees = nullptr;
    QTRY_VERIFY((fees = page->findChild<FeeComparisonTable *>()) && fees->isVisible());
    QTableWidget *table = fees->table();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("全年费用（100次）"));
    // At rate 5.5, 1000000 × 5.5 / 10000 gives 550 per trade, and 100 trades give 55,000. The
    // first row has no saving, shown as "-".
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("¥550.000"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("¥55,000.000"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("-"));
    // vip25 costs 250 × 100 = 25,000 a year, which saves 55,000 − 25,000 = 30,000.
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("¥30,000.000"));
    // "vip085" was not answered: the listed 0.85 stands in.
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("高级VIP（万0.85）"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("¥85.000"));
    QCOMPARE(table->item(2, 2)->text(), QStringLiteral("¥8,500.000"));
    // For looking at the page by eye: BRINDLOW_SCREENSHOT_DIR=<dir> keeps a picture of it.
    if (const QString dir = qEnvironmentVariable("BRINDLOW_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(page->grab().save(dir + QStringLiteral("/account_list_fee_panel.png")));

    QTest::mouseClick(page->findChild<QWidget *>("panelCloseButton"), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // Reopening the panel for another row must send exactly one new fee request.
    const int before = int(m_repository->calls.size());
    QTest::mouseClick(rowButton(page.get(), 0, "feeButton"), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QCOMPARE(m_repository->calls.size(), before + 1);
    QCOMPARE(page->findChild<QLabel *>("panelTitle")->text(), QStringLiteral("甲 - 费率对比"));
}

void AccountListPageTest::feeComparisonRows()
{
    // rows() is called directly, without a page. "other" is not a known level, so three rows come
    // back: vip25 is missing and takes 2.5, and vip085 at 1.0 costs 1000000 × 1.0 / 10000 × 100 =
    // 10,000 a year, saving 50,000 − 10,000 = 40,000 against normal.
    const auto rows = FeeComparisonTable::rows({{"normal", 5.0}, {"vip085", 1.0}, {"other", 9.0}}, 1000000.0, 100);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).singleFee, 500.0);
    QCOMPARE(rows.at(1).rate, 2.5);
    QCOMPARE(rows.at(2).annualFee, 10000.0);
    QCOMPARE(rows.at(2).saving, std::optional<double>(40000.0));
    // The first row is the baseline the others are compared with, so it has no saving.
    QCOMPARE(rows.at(0).saving, std::nullopt);
}

QTEST_MAIN(AccountListPageTest)
#include "tst_account_list_page.moc"
