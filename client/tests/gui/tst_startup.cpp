// Start-up: the splash decision, the real application landing on its first route, and the shell's version check
// against a loopback service.
#include "GuiTestSupport.h"
#include "app/BrindlowApp.h"
#include "app/Navigator.h"
#include "core/config/BuildSettings.h"
#include "core/network/ApiTypes.h"
#include "core/utils/StorageUtils.h"
#include "features/splash/SplashDecision.h"
#include "features/splash/SplashScreen.h"
#include "presentation/shells/AdaptiveShell.h"
#include "presentation/shells/VersionCheck.h"
#include "presentation/shells/WindowsShell.h"
#include "shared/views/OverlayDialog.h"
#include "shared/views/PlaceholderPage.h"
#include "support/HttpStub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace GuiTest;

namespace {
// A fixed instant used both as the splash screen's clock and as decide's "now". Every token below
// gets an exp relative to it, so no row depends on real time.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
const QString kLogin = QStringLiteral("/auth/login");
const QString kDashboard = QStringLiteral("/dashboard");

// Builds a token whose payload carries a fixed sub and the given exp. Only exp affects the splash
// decision.
QString tokenExpiringAt(qint64 seconds)
{
    return tokenWithPayload(QStringLiteral(R"({"sub":"13800000000","exp":%1})").arg(seconds).toUtf8());
}
} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void splashDecision_data();
    void splashDecision();

    void versionComparison_data();
    void versionComparison();
    void requiredVersion_data();
    void requiredVersion();

    void app_title();
    void app_storageFailureStopsStartup();
    void supportedLocale_data();
    void supportedLocale();
    void app_landsOnFirstRoute_data();
    void app_landsOnFirstRoute();

    void shell_versionCheck_data();
    void shell_versionCheck();
    void upgradeDialog_buttons_data();
    void upgradeDialog_buttons();

private:
    HttpStub m_stub;
};

// Runs once for the whole test case: the stub serves every test, the client's requests are
// directed to it, and the splash screen reads the fixed clock.
void StartupTest::initTestCase()
{
    QVERIFY(m_stub.start());
    useStub(m_stub);
    SplashScreen::setClock([] { return kNow; });
}

void StartupTest::cleanup()
{
    // Resets the stub after each test function, so one test's routes and recorded requests do not
    // carry into the next.
    m_stub.clear();
}

// Expected route and token clearing per token shape. A token that is not in three parts still goes
// to sign-in but is kept. A three-part token that cannot be read, or that has expired, is cleared.
// A readable token without exp goes to the dashboard.
void StartupTest::splashDecision_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("cleared");

    const auto none = std::optional<QString>();
    QTest::newRow("no token") << none << kLogin << false;
    QTest::newRow("empty token") << std::optional<QString>(QString()) << kLogin << false;
    QTest::newRow("two parts: kept") << std::optional<QString>(QStringLiteral("aGVhZGVy.cGF5bG9hZA")) << kLogin
                                     << false;
    QTest::newRow("four parts: kept") << std::optional<QString>(QStringLiteral("a.b.c.d")) << kLogin << false;
    QTest::newRow("no exp") << std::optional<QString>(tokenWithPayload(R"({"sub":"1"})")) << kDashboard << false;
    // Expiry is inclusive: exp equal to now is already expired, while now + 1 is the first valid
    // second.
    QTest::newRow("exp equals now") << std::optional<QString>(tokenExpiringAt(kNow.toSecsSinceEpoch())) << kLogin
                                    << true;
    QTest::newRow("exp one second ahead")
        << std::optional<QString>(tokenExpiringAt(kNow.toSecsSinceEpoch() + 1)) << kDashboard << false;
    QTest::newRow("exp in the past") << std::optional<QString>(tokenExpiringAt(kNow.toSecsSinceEpoch() - 3600))
                                     << kLogin << true;
    // A fractional exp of now.9 is cut down to now and so counts as expired, not as nine tenths of
    // a second ahead.
    QTest::newRow("fractional exp truncated to now") << std::optional<QString>(
        tokenWithPayload(QStringLiteral(R"({"exp":%1.9})").arg(kNow.toSecsSinceEpoch()).toUtf8()))
                                                     << kLogin << true;
    QTest::newRow("bad base64url") << std::optional<QString>(QStringLiteral("aGVhZGVy.@@@!.c2ln")) << kLogin << true;
    QTest::newRow("payload a JSON array") << std::optional<QString>(tokenWithPayload("[1,2,3]")) << kLogin << true;
    QTest::newRow("payload not JSON") << std::optional<QString>(tokenWithPayload("not json")) << kLogin << true;
    QTest::newRow("exp a text") << std::optional<QString>(tokenWithPayload(R"({"exp":"1999999999"})")) << kLogin
                                << true;
    // A number too large for a time value is treated like unreadable input, so the token is
    // cleared.
    QTest::newRow("exp out of range") << std::optional<QString>(tokenWithPayload(R"({"exp":1e300})")) << kLogin << true;
}

void StartupTest::splashDecision()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(QString, route);
    QFETCH(bool, cleared);
    // decide takes the token and the instant as arguments and reads no storage or clock of its
    // own.
    const SplashDecision decision = SplashDecision::decide(token, kNow);
    QCOMPARE(decision.route, route);
    QCOMPARE(decision.clearToken, cleared);
}

// Going by these rows, the installed version is 1.0.7. Versions compare numerically piece by piece
// over three pieces: a non-numeric piece counts as 0 and a missing piece as 0, so 1.0 is not
// newer. Required 1.0.10 beats 1.0.7 even though it sorts lower as text, and an empty requirement
// never makes the client outdated.
void StartupTest::versionComparison_data()
{
    QTest::addColumn<QString>("required");
    QTest::addColumn<bool>("outdated");
    QTest::newRow("1.0.8") << QStringLiteral("1.0.8") << true;
    QTest::newRow("1.1") << QStringLiteral("1.1") << true;
    QTest::newRow("2") << QStringLiteral("2") << true;
    QTest::newRow("1.0.10 is numeric, not textual") << QStringLiteral("1.0.10") << true;
    QTest::newRow("1.x.9 counts as 1.0.9") << QStringLiteral("1.x.9") << true;
    QTest::newRow("1.0.7") << QStringLiteral("1.0.7") << false;
    QTest::newRow("1.0.6") << QStringLiteral("1.0.6") << false;
    QTest::newRow("1.0.7.9 ignores the fourth piece") << QStringLiteral("1.0.7.9") << false;
    QTest::newRow("1.0") << QStringLiteral("1.0") << false;
    QTest::newRow("0.9.99") << QStringLiteral("0.9.99") << false;
    QTest::newRow("empty") << QString() << false;
}

void StartupTest::versionComparison()
{
    QFETCH(QString, required);
    QFETCH(bool, outdated);
    QCOMPARE(VersionCheck::isOutdated(BuildSettings::appVersion(), required), outdated);
}

// The required version is read only from a 200 response. A data object without minRequiredVersion
// falls back to the installed version, which passes the check. Missing or null data, a non-text
// version, an array body, 204 and 302 all give no result.
void StartupTest::requiredVersion_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("required");

    const auto none = std::optional<QString>();
    QTest::newRow("named") << 200 << QByteArray(R"({"code":200,"msg":"ok","data":{"minRequiredVersion":"1.2.0"}})")
                           << std::optional<QString>(QStringLiteral("1.2.0"));
    QTest::newRow("data without version: installed")
        << 200 << QByteArray(R"({"code":200,"msg":"ok","data":{}})") << std::optional<QString>(QStringLiteral("1.0.7"));
    QTest::newRow("no data") << 200 << QByteArray(R"({"code":200,"msg":"ok"})") << none;
    QTest::newRow("null data") << 200 << QByteArray(R"({"code":200,"msg":"ok","data":null})") << none;
    QTest::newRow("version not a text") << 200 << QByteArray(R"({"data":{"minRequiredVersion":2}})") << none;
    QTest::newRow("body an array") << 200 << QByteArray("[]") << none;
    QTest::newRow("status 204") << 204 << QByteArray() << none;
    QTest::newRow("status 302") << 302 << QByteArray(R"({"data":{"minRequiredVersion":"9"}})") << none;
}

void StartupTest::requiredVersion()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, required);
    ApiResponse response;
    response.status = status;
    response.rawBody = body;
    // An empty body stays unset. Arrays are kept as arrays so the array case reaches
    // requiredVersion as such; any other body is read as an object.
    if (!body.isEmpty())
        response.body = QJsonDocument::fromJson(body).isArray() ? QJsonValue(QJsonDocument::fromJson(body).array())
                                                                : QJsonValue(QJsonDocument::fromJson(body).object());
    // The installed version is passed in because it is the fallback when data has no
    // minRequiredVersion.
    QCOMPARE(VersionCheck::requiredVersion(response, BuildSettings::appVersion()), required);
}

void StartupTest::app_title()
{
    TempStorage storage;
    QVERIFY(storage.isValid());
    auto app = startApp();
    // Window title of the real application, started with the storage redirected by TempStorage.
    QCOMPARE(app->window()->windowTitle(), QStringLiteral("Brindlow(Windows桌面版)"));
    // instance() must return the application that startApp created.
    QCOMPARE(BrindlowApp::instance(), app.get());
}

// Runs the real client executable in a child process, with HOME pointing at a regular file. The
// expected outcome is a normal exit with code 1 and the storage error on stderr.
void StartupTest::app_storageFailureStopsStartup()
{
    // A home directory that is a file: no store can be created under it.
    QTemporaryFile home;
    QVERIFY(home.open());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the XDG variables removed, Qt's standard locations are derived from HOME, so every
    // storage path ends up under the file.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.fileName());
    // The offscreen platform lets the child start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Were a window shown, this would end the process with status 0 at its first paint.
    env.insert(QStringLiteral("BRINDLOW_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));

    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(BRINDLOW_CLIENT_EXECUTABLE), QStringList());
    // Gives the child up to 60 s. A timeout fails the test with this message.
    QVERIFY2(client.waitForFinished(60'000), "the client did not stop");
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    // Code 1 distinguishes the storage failure from the first-paint quit, which would exit with 0.
    QCOMPARE(client.exitCode(), 1);
    QVERIFY(QString::fromUtf8(client.readAllStandardError()).contains(QStringLiteral("本地存储初始化失败")));
}

// Maps system locales to the translations offered. zh_TW maps to zh-Hant, and unsupported or C
// locales fall back to zh.
void StartupTest::supportedLocale_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("supported");
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("de");
    QTest::newRow("Simplified Chinese") << QStringLiteral("zh_CN") << QStringLiteral("zh");
    QTest::newRow("Traditional Chinese") << QStringLiteral("zh_TW") << QStringLiteral("zh-Hant");
    QTest::newRow("Kurdish") << QStringLiteral("ku_TR") << QStringLiteral("ku");
    QTest::newRow("unsupported Finnish falls back to Chinese") << QStringLiteral("fi_FI") << QStringLiteral("zh");
    QTest::newRow("C locale falls back to Chinese") << QStringLiteral("C") << QStringLiteral("zh");
}

void StartupTest::supportedLocale()
{
    QFETCH(QString, system);
    QFETCH(QString, supported);
    QCOMPARE(BrindlowApp::resolveSupportedLocale(QLocale(system)), supported);
}

void StartupTest::app_landsOnFirstRoute_data()
{
    QTest::addColumn<std::optional<QString>>("storedToken");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("tokenKept");

    const auto none = std::optional<QString>();
    QTest::newRow("no token: sign-in") << none << kLogin << false;
    // A two-part token cannot be read, so startup goes to sign-in, yet the token stays in storage.
    QTest::newRow("two-part token: sign-in, kept") << std::optional<QString>(QStringLiteral("a.b")) << kLogin << true;
    QTest::newRow("expired: sign-in, cleared")
        << std::optional<QString>(tokenExpiringAt(kNow.toSecsSinceEpoch() - 1)) << kLogin << false;
    QTest::newRow("valid: dashboard") << std::optional<QString>(tokenExpiringAt(kNow.toSecsSinceEpoch() + 3600))
                                      << kDashboard << true;
}

void StartupTest::app_landsOnFirstRoute()
{
    QFETCH(std::optional<QString>, storedToken);
    QFETCH(QString, route);
    QFETCH(bool, tokenKept);

    TempStorage storage;
    QVERIFY(storage.isValid());
    if (storedToken)
        StorageUtils::saveToken(*storedToken);
    // The version route answers with the installed version, so the dashboard case must open no
    // upgrade dialog.
    m_stub.route(QStringLiteral("/app/version"),
                 StubReply::envelope(200, QStringLiteral("ok"), QJsonObject{{"minRequiredVersion", "1.0.7"}}));

    DialogRecorder dialogs;
    auto app = startApp();
    Navigator *navigator = app->navigator();
    // The splash screen is always the first page, whatever route follows.
    QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("splashScreen"));
    QTRY_COMPARE(navigator->currentRoute(), route);
    // Depth 1: the first route replaces the splash screen instead of being pushed on top of it.
    QCOMPARE(navigator->depth(), 1);
    // Whether a token is still stored after startup matches the splash decision's clearing.
    QCOMPARE(StorageUtils::getToken().has_value(), tokenKept);

    if (route == kDashboard) {
        auto *shell = qobject_cast<AdaptiveShell *>(navigator->currentPage());
        QVERIFY(shell);
        // Waits for the version check, so the recorded requests below include it.
        QTRY_VERIFY(shell->windowsShell()->versionCheckDone());
        // Other start-up requests (the user information) may go out too; the version check sends exactly one.
        const auto &requests = m_stub.requests();
        QCOMPARE(std::count_if(requests.begin(), requests.end(),
                               [](const RecordedRequest &r) { return r.path == QStringLiteral("/app/version"); }),
                 1);
        const auto version = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest &r) {
            return r.path == QStringLiteral("/app/version");
        });
        QCOMPARE(version->method, QByteArray("GET"));
        // Only the dashboard row reaches this line, and it always has a stored token. The request
        // carries that token as a Bearer authorization.
        QCOMPARE(version->header("Authorization"), ("Bearer " + storedToken->toUtf8()));
        QCOMPARE(dialogs.count(), 0);
    }
}

// Outdated versions open the upgrade dialog. Versions that are not newer, malformed replies,
// server errors, non-JSON pages and a closed connection all finish without one.
void StartupTest::shell_versionCheck_data()
{
    QTest::addColumn<StubReply>("reply");
    QTest::addColumn<bool>("dialog");

    auto version = [](const QJsonValue &v) {
        return StubReply::envelope(200, QStringLiteral("ok"), QJsonObject{{"minRequiredVersion", v}});
    };
    QTest::newRow("1.0.8") << version("1.0.8") << true;
    QTest::newRow("1.1") << version("1.1") << true;
    QTest::newRow("2") << version("2") << true;
    QTest::newRow("1.0.10") << version("1.0.10") << true;
    QTest::newRow("1.x.9") << version("1.x.9") << true;
    QTest::newRow("1.0.7") << version("1.0.7") << false;
    QTest::newRow("1.0.6") << version("1.0.6") << false;
    QTest::newRow("1.0.7.9") << version("1.0.7.9") << false;
    QTest::newRow("1.0") << version("1.0") << false;
    QTest::newRow("no data") << StubReply::json(200, QJsonObject{{"code", 200}, {"msg", "ok"}}) << false;
    QTest::newRow("data without minRequiredVersion")
        << StubReply::envelope(200, QStringLiteral("ok"), QJsonObject{}) << false;
    QTest::newRow("version a number") << version(2) << false;
    QTest::newRow("server error") << StubReply::json(500, QJsonObject{{"msg", "boom"}}) << false;
    QTest::newRow("not JSON") << StubReply::raw(200, "<html>maintenance</html>", "text/html") << false;
    // The stub closes the connection instead of replying, so the check must treat a transport
    // failure as no requirement.
    QTest::newRow("connection closed") << StubReply::close() << false;
}

void StartupTest::shell_versionCheck()
{
    QFETCH(StubReply, reply);
    QFETCH(bool, dialog);

    m_stub.route(QStringLiteral("/app/version"), reply);
    QWidget window;
    window.resize(900, 700);
    DialogRecorder dialogs;
    ConsoleCapture console;
    // Parented to the local window, so the shell is destroyed with it at the end of the test.
    auto *shell = new WindowsShell(&window);
    window.show();
    // versionCheckFinished fires once per check, and its argument says whether the upgrade dialog
    // was shown.
    QSignalSpy finished(shell, &WindowsShell::versionCheckFinished);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), dialog);
    // At most one dialog, and only when the check reported one.
    QCOMPARE(dialogs.count(), dialog ? 1 : 0);
    if (dialog) {
        QDialog *upgrade = dialogs.latest(QStringLiteral("upgradeDialog"));
        QVERIFY(upgrade);
        QCOMPARE(upgrade->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QStringLiteral("发现新版本"));
        QCOMPARE(upgrade->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
                 QStringLiteral("当前版本过低，建议升级到最新版本以获得更好的体验。"));
    }
}

void StartupTest::upgradeDialog_buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opensSite");
    QTest::newRow("暂不升级") << QStringLiteral("laterButton") << false;
    QTest::newRow("升级版本") << QStringLiteral("upgradeButton") << true;
}

// The upgrade dialog ignores clicks on the dimmed area. Either button closes it, and only
// upgradeButton opens the website address.
void StartupTest::upgradeDialog_buttons()
{
    QFETCH(QString, button);
    QFETCH(bool, opensSite);

    // 9.0.0 is above the installed version, so the dialog is sure to appear.
    m_stub.route(QStringLiteral("/app/version"),
                 StubReply::envelope(200, QStringLiteral("ok"), QJsonObject{{"minRequiredVersion", "9.0.0"}}));
    QWidget window;
    window.resize(900, 700);
    DialogRecorder dialogs;
    UrlLauncherRecorder browser;
    // The shell is owned by the window and starts its version check without further calls.
    new WindowsShell(&window);
    window.show();
    QTRY_VERIFY(dialogs.latest(QStringLiteral("upgradeDialog")));
    auto *dialog = qobject_cast<OverlayDialog *>(dialogs.latest(QStringLiteral("upgradeDialog")));

    // A click outside does not close this one.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(dialog->isVisible());

    auto *pressed = dialog->findChild<QPushButton *>(button);
    QVERIFY(pressed);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(dialogs.open().isEmpty());
    // Records launched URLs instead of opening a browser. Later records none, and upgrade records
    // exactly the website address.
    QCOMPARE(browser.opened(), opensSite ? QList<QUrl>{BuildSettings::websiteUrl()} : QList<QUrl>{});
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
