// The route table and the navigator: placeholders, arguments, the error view of a page that cannot be built, and
// the stack operations pages use.
#include "GuiTestSupport.h"
#include "app/AppRoutes.h"
#include "app/BrindlowApp.h"
#include "app/ErrorViewHook.h"
#include "app/MainWindow.h"
#include "app/Navigator.h"
#include "core/error/ErrorHandler.h"
#include "core/error/Failure.h"
#include "features/account/presentation/pages/AccountEditPage.h"
#include "shared/views/PlaceholderPage.h"

#include <QStackedWidget>
#include <QTest>

using namespace GuiTest;

// Each test gets a fresh main window whose navigator carries the application's route table. Only
// the account-edit test without an argument runs on the full application root.
class NavigationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placeholderRoutes_data();
    void placeholderRoutes();
    void accountEdit_argument_data();
    void accountEdit_argument();
    void accountEdit_withoutArgument_opensNewAccountEditor();
    void failingFactory_showsPlaceholderAndLogs();
    void stackOperations();
    void replacePage_ignoresPagesNoLongerShown();
    void replaceTop_closesDialogAndKeepsPageBeneath();

private:
    std::unique_ptr<MainWindow> m_window;
    Navigator *m_navigator = nullptr;
};

void NavigationTest::initTestCase()
{
    // As main() does: the console lines come from the installed hook.
    ErrorViewHook::install();
}

void NavigationTest::init()
{
    m_window = std::make_unique<MainWindow>();
    // Parented to the window, so resetting the window also deletes the navigator; cleanup then
    // nulls the pointer.
    m_navigator = new Navigator(m_window->pageStack(), m_window.get());
    AppRoutes::install(*m_navigator);
    m_window->show();
}

void NavigationTest::cleanup()
{
    m_window.reset();
    m_navigator = nullptr;
}

void NavigationTest::placeholderRoutes_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("heading");
    // A row leaves this table when its page lands.
    QTest::newRow("trade record") << QStringLiteral("/trade/record") << QStringLiteral("交易记录");
    QTest::newRow("trade edit") << QStringLiteral("/stock/trade/buyOrSell") << QStringLiteral("编辑交易");
    QTest::newRow("condition list") << QStringLiteral("/condition/list") << QStringLiteral("交易条件");
}

void NavigationTest::placeholderRoutes()
{
    QFETCH(QString, route);
    QFETCH(QString, heading);
    auto *page = qobject_cast<PlaceholderPage *>(m_navigator->push(route));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("placeholderPage"));
    QCOMPARE(page->heading(), heading);
    // The placeholder's detail names the route it stands for.
    QVERIFY(page->detail().contains(route));
    QCOMPARE(m_navigator->currentRoute(), route);
    QCOMPARE(m_window->pageStack()->currentWidget(), page);
}

void NavigationTest::accountEdit_argument_data()
{
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("heading");
    // A text, a number and a map are all refused as the editor's argument.
    QTest::newRow("text") << QVariant(QStringLiteral("12")) << false << QString();
    QTest::newRow("number") << QVariant(12) << false << QString();
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("accountId"), 1}}) << false << QString();
}

void NavigationTest::accountEdit_argument()
{
    QFETCH(QVariant, argument);
    QFETCH(bool, accepted);
    QFETCH(QString, heading);

    ConsoleCapture console;
    // Even a refused argument yields a PlaceholderPage, the error placeholder, so the cast
    // succeeds in both branches.
    auto *page = qobject_cast<PlaceholderPage *>(m_navigator->push(QStringLiteral("/account/edit"), argument));
    QVERIFY(page);
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/account/edit"));
    if (accepted) {
        QCOMPARE(page->objectName(), QStringLiteral("placeholderPage"));
        QCOMPARE(page->heading(), heading);
        QVERIFY(!console.contains(QStringLiteral("Error occurred:")));
        return;
    }
    // The wrong type is reported, naming the route, instead of crashing.
    QCOMPARE(page->objectName(), QStringLiteral("errorPlaceholder"));
    QVERIFY2(page->detail().contains(QStringLiteral("/account/edit")), qPrintable(page->detail()));
    const QStringList lines = console.lines();
    // The error line must name the route, and the line straight after it must be the stack trace,
    // naming the route too.
    const auto errorLine = std::find_if(
        lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(QStringLiteral("Error occurred: ")); });
    QVERIFY2(errorLine != lines.end(), qPrintable(lines.join(u'\n')));
    QVERIFY(errorLine->contains(QStringLiteral("/account/edit")));
    QVERIFY(std::next(errorLine) != lines.end());
    QVERIFY(std::next(errorLine)->startsWith(QStringLiteral("Stack trace: ")));
    QVERIFY(std::next(errorLine)->contains(QStringLiteral("/account/edit")));
}

void NavigationTest::accountEdit_withoutArgument_opensNewAccountEditor()
{
    // The editor drives the application's account state machine, so this runs on the real application root.
    cleanup();
    // The test's own window is gone, and storage opens before the application starts, as startApp
    // expects.
    TempStorage storage;
    QVERIFY(storage.isValid());
    auto app = startApp();
    ConsoleCapture console;
    QWidget *page = app->navigator()->push(QStringLiteral("/account/edit"));
    auto *editor = qobject_cast<AccountEditPage *>(page);
    QVERIFY2(editor, qPrintable(console.lines().join(u'\n')));
    // Without an argument the editor opens for a new account, not in edit mode.
    QVERIFY(!editor->isEditMode());
    QVERIFY(!console.contains(QStringLiteral("Error occurred:")));
}

void NavigationTest::failingFactory_showsPlaceholderAndLogs()
{
    ConsoleCapture console;
    // A factory that throws is caught by push, which shows the error placeholder and logs the
    // message and a stack trace.
    m_navigator->define(QStringLiteral("/broken"),
                        [](const QVariant &) -> QWidget * { throw std::runtime_error("layout exploded"); });
    QWidget *page = m_navigator->push(QStringLiteral("/broken"));
    QCOMPARE(page->objectName(), QStringLiteral("errorPlaceholder"));
    QVERIFY(console.contains(QStringLiteral("Error occurred: layout exploded")));
    QVERIFY(console.contains(QStringLiteral("Stack trace: ")));

    // An unknown route is a page that cannot be built too.
    QWidget *unknown = m_navigator->push(QStringLiteral("/nowhere"));
    QCOMPARE(unknown->objectName(), QStringLiteral("errorPlaceholder"));
    QVERIFY(console.contains(QStringLiteral("/nowhere")));
}

void NavigationTest::stackOperations()
{
    // replace swaps only the top route, and pop refuses to remove the last page.
    m_navigator->push(QStringLiteral("/auth/login"));
    m_navigator->push(QStringLiteral("/auth/register"));
    QCOMPARE(m_navigator->routeStack(), QStringList({QStringLiteral("/auth/login"), QStringLiteral("/auth/register")}));

    m_navigator->replace(QStringLiteral("/account/list"));
    QCOMPARE(m_navigator->routeStack(), QStringList({QStringLiteral("/auth/login"), QStringLiteral("/account/list")}));
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/account/list"));

    QVERIFY(m_navigator->pop());
    QCOMPARE(m_navigator->routeStack(), QStringList({QStringLiteral("/auth/login")}));
    QCOMPARE(m_window->pageStack()->currentWidget(), m_navigator->currentPage());
    // The last page stays: an empty window is never shown.
    QVERIFY(!m_navigator->pop());
    QCOMPARE(m_navigator->depth(), 1);
}

void NavigationTest::replacePage_ignoresPagesNoLongerShown()
{
    QWidget *first = m_navigator->push(QStringLiteral("/auth/login"));
    QPointer<QWidget> second = m_navigator->push(QStringLiteral("/auth/register"));
    QVERIFY(m_navigator->pop());
    // The popped page is deleted later, so flushing deferred deletes is what turns the QPointer
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
    // A page that no longer exists is ignored: nullptr comes back and the stack is unchanged.
    QCOMPARE(m_navigator->replacePage(second, QStringLiteral("/trade/record")), nullptr);
    QCOMPARE(m_navigator->routeStack(), QStringList({QStringLiteral("/auth/login")}));
    // The page still shown is replaced in place, leaving a stack of one.
    QVERIFY(m_navigator->replacePage(first, QStringLiteral("/trade/record")));
    QCOMPARE(m_navigator->routeStack(), QStringList({QStringLiteral("/trade/record")}));
}

void NavigationTest::replaceTop_closesDialogAndKeepsPageBeneath()
{
    DialogRecorder dialogs;
    m_navigator->push(QStringLiteral("/account/list"));
    // A 401 business failure opens an error dialog over the account list.
    ErrorHandler::showErrorDialog(m_navigator->currentPage(), BusinessFailure(QStringLiteral("登录已过期"), 401));
    QCOMPARE(dialogs.open().size(), 1);

    // With a dialog open, replaceTop closes it and puts the sign-in route above the page, which
    // stays beneath.
    m_navigator->replaceTop(QStringLiteral("/auth/login"));
    QVERIFY(dialogs.open().isEmpty());
    QCOMPARE(m_navigator->routeStack(), QStringList({QStringLiteral("/account/list"), QStringLiteral("/auth/login")}));

    // With no dialog open the top page itself is replaced.
    m_navigator->replaceTop(QStringLiteral("/auth/register"));
    QCOMPARE(m_navigator->routeStack(),
             QStringList({QStringLiteral("/account/list"), QStringLiteral("/auth/register")}));
}

QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
