// A trader's first minute against the real service: register by phone with the code from the outbox and land in the
// shell; sign out, start again and sign in by password; a phone registered by code sets its first password with a
// new code and then signs in.
#include "AuthGuiSupport.h"

#include "core/network/ApiConfig.h"
#include "core/utils/StorageUtils.h"
#include "features/auth/presentation/dialogs/SetPasswordDialog.h"
#include "features/auth/presentation/pages/LoginPage.h"
#include "features/auth/presentation/pages/RegisterPage.h"
#include "features/auth/presentation/widgets/CaptchaWidget.h"
#include "features/auth/presentation/widgets/PasswordField.h"

#include "TestServer.h"

#include <QTest>

using namespace AuthGui;
using namespace AuthTest;
using namespace GuiTest;

// Drives the real client widgets against a local test server. Qt Test runs the two test slots in
// the order they are declared, and both share one server and one temporary storage, so a token
// left by one test is still stored when the next begins.
class AuthEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    // Starts the server first so the API base URL points at it before any app exists. If starting
    // throws, QFAIL here stops every test in the case from running.
    void initTestCase();
    void cleanupTestCase();
    void registerSignOutSignIn();
    void codeAccountSetsPasswordThenSignsIn();

private:
    // A fresh start of the client on the same local storage; its countdowns do not wait.
    template<typename Page>
    Page *restart();
    // Answers the latest code the server recorded for the target, or an empty string when there is
    // none.
    QString codeFor(const QString &target) const;
    void signInByPassword(const QString &account, const QString &password);
    QString signedInText() const;

    brindlow::testing::TestServer m_server;
    // Created once for the whole run, so the stored token and last account survive every restart
    // and carry over between the two tests.
    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<DialogRecorder> m_dialogs;
    std::unique_ptr<BrindlowApp> m_app;
    // Replaced on every restart, together with the app whose auth bloc takes its delay.
    std::unique_ptr<ManualTicker> m_ticker;
};

void AuthEndToEndTest::initTestCase()
{
    try {
        ApiConfig::setBaseUrlForTesting(QString::fromStdString(m_server.start()));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    m_storage = std::make_unique<TempStorage>();
    QVERIFY(m_storage->isValid());
    m_dialogs = std::make_unique<DialogRecorder>();
}

// The app is torn down before the storage and the server it uses.
void AuthEndToEndTest::cleanupTestCase()
{
    m_app.reset();
    m_dialogs.reset();
    m_storage.reset();
    m_server.stop();
}

template<typename Page>
Page *AuthEndToEndTest::restart()
{
    // The old app is destroyed before the new one starts, so two clients never share the storage
    // at once.
    m_app.reset();
    m_app = startApp();
    m_ticker = std::make_unique<ManualTicker>();
    m_ticker->run();
    m_app->bloc<AuthBloc>().setDelay(m_ticker->delay());
    Navigator *navigator = m_app->navigator();
    // QTest::qWaitFor polls for its default five seconds. A nullptr result means some other page
    // stayed current, and each caller checks for it with QVERIFY.
    if (!QTest::qWaitFor([navigator] { return qobject_cast<Page *>(navigator->currentPage()) != nullptr; }))
        return nullptr;
    return qobject_cast<Page *>(navigator->currentPage());
}

QString AuthEndToEndTest::codeFor(const QString &target) const
{
    const auto code = m_server.latestCode(target.toStdString());
    return code ? QString::fromStdString(*code) : QString();
}

// Answers an empty string when there is no page or no such label, so QTRY_COMPARE keeps polling
// until the dashboard shows the user.
QString AuthEndToEndTest::signedInText() const
{
    QWidget *page = m_app->navigator()->currentPage();
    const auto *label = page ? page->findChild<QLabel *>(QStringLiteral("signedInUserLabel")) : nullptr;
    return label ? label->text() : QString();
}

void AuthEndToEndTest::signInByPassword(const QString &account, const QString &password)
{
    auto *page = qobject_cast<LoginPage *>(m_app->navigator()->currentPage());
    QVERIFY(page);
    // Switches to password mode whatever mode the page opened in.
    page->setCodeMode(false);
    type(page->accountField()->lineEdit(), account);
    type(page->passwordField()->lineEdit(), password);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
}

void AuthEndToEndTest::registerSignOutSignIn()
{
    // The same number appears again inside the expected signed-in label.
    const QString phone = QStringLiteral("13912345678");
    auto *login = restart<LoginPage>();
    QVERIFY(login);
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("registerLink")), Qt::LeftButton);
    auto *page = qobject_cast<RegisterPage *>(m_app->navigator()->currentPage());
    QVERIFY(page);

    type(page->phoneField()->lineEdit(), phone);
    QTest::mouseClick(page->captcha()->button(), Qt::LeftButton);
    // The button reads 重发(0) once the countdown has run out under the manual ticker. Only then is
    // the code read from the server.
    QTRY_COMPARE(page->captcha()->button()->text(), QStringLiteral("重发(0)"));
    const QString code = codeFor(phone);
    // An empty answer from codeFor, meaning no code was recorded, fails here before anything is
    // typed.
    QCOMPARE(code.size(), 6);
    type(page->captcha()->controller(), code);
    type(page->passwordField()->lineEdit(), QStringLiteral("trade2024"));
    type(page->confirmField()->lineEdit(), QStringLiteral("trade2024"));
    page->userNameField()->setText(QStringLiteral("老王"));
    page->submit();
    // Registration does not navigate on its own. The success dialog must be confirmed before the
    // route becomes /dashboard.
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("registerSuccessDialog")));
    QVERIFY(pressButton(m_dialogs->latest(QStringLiteral("registerSuccessDialog")), QStringLiteral("确认进入系统")));
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/dashboard"));
    QTRY_COMPARE(signedInText(), QStringLiteral("当前用户：老王（13912345678）"));

    // A second registration code for the same phone is refused before any code is sent.
    StorageUtils::clearToken();
    // Because the token was cleared, the restart lands on the login page and not the dashboard.
    login = restart<LoginPage>();
    QVERIFY(login);
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("registerLink")), Qt::LeftButton);
    page = qobject_cast<RegisterPage *>(m_app->navigator()->currentPage());
    QVERIFY(page);
    type(page->phoneField()->lineEdit(), phone);
    QTest::mouseClick(page->captcha()->button(), Qt::LeftButton);
    // The refusal comes as a dialog, and its button leads back to the login route.
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("alreadyRegisteredDialog")));
    QVERIFY(pressButton(m_dialogs->latest(QStringLiteral("alreadyRegisteredDialog")), QStringLiteral("去登录")));
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/auth/login"));

    // Signed out by clearing the token; a new start lands on the sign-in page.
    StorageUtils::clearToken();
    QVERIFY(restart<LoginPage>());
    // A wrong password first brings up an error dialog. Rejecting it keeps the same page, so the
    // correct attempt can follow.
    signInByPassword(phone, QStringLiteral("wrong2024"));
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("errorDialog")));
    m_dialogs->latest(QStringLiteral("errorDialog"))->reject();
    signInByPassword(phone, QStringLiteral("trade2024"));
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/dashboard"));
    QTRY_COMPARE(signedInText(), QStringLiteral("当前用户：老王（13912345678）"));
}

void AuthEndToEndTest::codeAccountSetsPasswordThenSignsIn()
{
    // This phone is not the one the other test registers.
    const QString phone = QStringLiteral("13700001111");
    // Clears the token left signed in by the previous test, so the restart shows the login page.
    StorageUtils::clearToken();
    auto *login = restart<LoginPage>();
    QVERIFY(login);

    // Signing in by code registers the phone, without a password.
    login->setCodeMode(true);
    type(login->accountField()->lineEdit(), phone);
    QTest::mouseClick(login->captcha()->button(), Qt::LeftButton);
    QTRY_COMPARE(login->captcha()->button()->text(), QStringLiteral("重发(0)"));
    type(login->captcha()->controller(), codeFor(phone));
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/dashboard"));

    StorageUtils::clearToken();
    QVERIFY(restart<LoginPage>());
    // For an account made by code, a password sign-in opens the set-password dialog for that phone
    // instead of signing in. The password typed here is the one set next.
    signInByPassword(phone, QStringLiteral("first2024"));
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("setPasswordDialog")));
    auto *dialog = qobject_cast<SetPasswordDialog *>(m_dialogs->latest(QStringLiteral("setPasswordDialog")));
    QCOMPARE(dialog->phone(), phone);
    // The sign-in code is kept so that the wait below can tell when the dialog's fresh code has
    // arrived.
    const QString oldCode = codeFor(phone);
    QTest::mouseClick(dialog->captcha()->button(), Qt::LeftButton);
    QTRY_VERIFY(codeFor(phone) != oldCode);
    type(dialog->captcha()->controller(), codeFor(phone));
    type(dialog->newPasswordField()->lineEdit(), QStringLiteral("first2024"));
    type(dialog->confirmField()->lineEdit(), QStringLiteral("first2024"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The set-password dialog must close before the success dialog appears.
    QTRY_VERIFY(!m_dialogs->latest(QStringLiteral("setPasswordDialog")));
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("adaptiveDialog")));
    QCOMPARE(labelText(m_dialogs->latest(QStringLiteral("adaptiveDialog")), "titleLabel"), QStringLiteral("密码设置成功"));
    QVERIFY(pressButton(m_dialogs->latest(QStringLiteral("adaptiveDialog")), QStringLiteral("确定")));

    // After confirming, the login page shows with the phone already filled in as the account, so
    // only the password is typed.
    auto *page = qobject_cast<LoginPage *>(m_app->navigator()->currentPage());
    QVERIFY(page);
    QCOMPARE(page->accountField()->text(), phone);
    type(page->passwordField()->lineEdit(), QStringLiteral("first2024"));
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/dashboard"));
    // No name was ever given, and the label shows 用户1111, which matches the last four digits of
    // 13700001111.
    QTRY_COMPARE(signedInText(), QStringLiteral("当前用户：用户1111（13700001111）"));
}

// QTEST_MAIN builds a full application object, which these widget tests need.
QTEST_MAIN(AuthEndToEndTest)
#include "tst_auth_end_to_end.moc"
