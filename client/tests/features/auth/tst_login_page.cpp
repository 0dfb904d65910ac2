// The sign-in page and the set-password dialog, on the real application over the loopback stub: field checks, mode
// switches, the code button, and the dialogs each state of AuthBloc opens.
#include "AuthGuiSupport.h"

#include "core/utils/StorageUtils.h"
#include "features/auth/presentation/dialogs/SetPasswordDialog.h"
#include "features/auth/presentation/pages/LoginPage.h"
#include "features/auth/presentation/widgets/CaptchaWidget.h"
#include "features/auth/presentation/widgets/PasswordField.h"
#include "support/HttpStub.h"

#include <QAction>
#include <QJsonObject>
#include <QTest>

using namespace AuthGui;
using namespace AuthTest;
using namespace GuiTest;

// Drives the sign-in page and the set-password dialog of the running application against an HTTP
// stub, using the helpers of AuthPageTestBase. Each test first sets the stub routes, then opens
// the page through openPage, types or clicks, and checks field errors, the requests the stub
// recorded, the dialogs m_dialogs caught, the navigator's route and the AuthBloc state.
// Table-driven tests pair a _data function that fills rows with a test that fetches them.
// QJsonObject is declared as a metatype here because QTest::addColumn only accepts registered
// types, and fieldChecks uses it as the expected request body.
Q_DECLARE_METATYPE(QJsonObject)

namespace {
// Eleven digits, the valid phone shape; the rows that need a rejected phone use this string with
// its last digit dropped.
const QString kPhone = QStringLiteral("13800138000");
}

// QTest runs each private slot in declaration order, wrapping every test function, and every row
// of a table, in init and cleanup.
class LoginPageTest : public AuthPageTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldChecks_data();
    void fieldChecks();
    void lastAccountPrefilled();
    void modeSwitchClearsTheHiddenField();
    void enterKey();
    void codeButtonCaptions();
    void codeRequestNeedsAPhone();
    void reactions_data();
    void reactions();
    void weChatButton();
    void setPasswordDialogChecks_data();
    void setPasswordDialogChecks();
    void setPasswordThenSignIn();

private:
    // Null when the application does not start on the sign-in page; only fieldChecks verifies the
    // pointer before using it.
    LoginPage *openPage();

};

void LoginPageTest::initTestCase()
{
    // One stub serves the whole run; each test only replaces the routes it needs.
    QVERIFY(startStub());
}

void LoginPageTest::init()
{
    // Every test starts with empty storage, so a last account saved by one test cannot prefill the
    // page in the next.
    QVERIFY(freshStorage());
}

void LoginPageTest::cleanup()
{
    tearDown();
}

// The page comes from the application's own navigation to sign-in, not from a bare constructor, so
// bloc and dialog wiring are real.
LoginPage *LoginPageTest::openPage()
{
    return qobject_cast<LoginPage *>(startAtSignIn()->currentPage());
}

void LoginPageTest::fieldChecks_data()
{
    // codeMode chooses which secret field is typed into, and an empty sent object means no request
    // may reach the stub.
    QTest::addColumn<bool>("codeMode");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("secret");  // password or code
    QTest::addColumn<QString>("accountError");
    QTest::addColumn<QString>("secretError");
    QTest::addColumn<QJsonObject>("sent");  // empty: nothing sent

    const QJsonObject none;
    QTest::newRow("password mode: both empty") << false << "" << "" << "请输入手机号或邮箱" << "请输入密码" << none;
    QTest::newRow("password mode: account neither phone nor e-mail")
        << false << "1380013800" << "abc123" << "请输入正确的手机号或邮箱" << "" << none;
    // The four length rows bracket the accepted range: 5 and 21 characters are rejected, 6 and 20
    // pass and are sent.
    QTest::newRow("password of 5") << false << kPhone << "abc12" << "" << "密码长度为6-20位" << none;
    QTest::newRow("password of 6") << false << kPhone << "abc123" << "" << ""
                                   << QJsonObject{{"account", kPhone}, {"password", "abc123"}};
    QTest::newRow("password of 20") << false << "a@b.cn" << QString(20, 'x') << "" << ""
                                    << QJsonObject{{"account", "a@b.cn"}, {"password", QString(20, 'x')}};
    QTest::newRow("password of 21") << false << kPhone << QString(21, 'x') << "" << "密码长度为6-20位" << none;
    // " abc12" is six characters, so the length check passes, yet the body carries "abc12": the
    // length is counted on the raw text while the sent password is trimmed.
    QTest::newRow("leading space counts, is not sent") << false << kPhone << " abc12" << "" << ""
                                                       << QJsonObject{{"account", kPhone}, {"password", "abc12"}};
    // The same phone with one trailing space is refused, so the account is validated untrimmed.
    QTest::newRow("account checked as typed") << false << kPhone + " " << "abc123" << "请输入正确的手机号或邮箱" << ""
                                              << none;
    QTest::newRow("code mode: both empty") << true << "" << "" << "请输入手机号" << "请输入验证码" << none;
    // Code mode accepts only a phone; an e-mail that passes in password mode is rejected here with
    // the 11-digit message.
    QTest::newRow("code mode: e-mail is no phone") << true << "a@b.cn" << "123456" << "请输入正确的11位手机号" << ""
                                                  << none;
    // A code must be exactly six digits: both five digits and six characters with a letter get the
    // same message.
    QTest::newRow("code of 5 digits") << true << kPhone << "12345" << "" << "验证码为6位数字" << none;
    QTest::newRow("code with a letter") << true << kPhone << "12345a" << "" << "验证码为6位数字" << none;
    QTest::newRow("code mode: sent") << true << kPhone << "123456" << "" << ""
                                     << QJsonObject{{"account", kPhone}, {"code", "123456"}};
}

void LoginPageTest::fieldChecks()
{
    QFETCH(bool, codeMode);
    QFETCH(QString, account);
    QFETCH(QString, secret);
    QFETCH(QString, accountError);
    QFETCH(QString, secretError);
    QFETCH(QJsonObject, sent);

    // Both sign-in routes answer with failures, so a row that does send stays on the page and
    // never navigates away.
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(400, QStringLiteral("账号或密码错误")));
    m_stub.route(QStringLiteral("/user/fastLogin"), StubReply::envelope(400, QStringLiteral("验证码错误")));
    LoginPage *page = openPage();
    QVERIFY(page);
    page->setCodeMode(codeMode);
    type(page->accountField()->lineEdit(), account);
    // The secret goes to the captcha's field in code mode and to the password field otherwise; its
    // error is read from the same field.
    AuthTextField *secretField = codeMode ? page->captcha()->field() : page->passwordField();
    type(secretField->lineEdit(), secret);
    // A real click on the button, not submit(), so the button's signal path is covered as well.
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);

    QCOMPARE(errorOf(page->accountField()), accountError);
    QCOMPARE(errorOf(secretField), secretError);
    // With nothing expected, a short wait lets any request that was wrongly started reach the stub
    // before the count is checked.
    if (sent.isEmpty()) {
        QTest::qWait(20);
        QCOMPARE(m_stub.requestCount(), 0);
        return;
    }
    // Requests are asynchronous, so the count is polled until the single expected one arrives.
    QTRY_COMPARE(m_stub.requestCount(), 1);
    QCOMPARE(m_stub.requests().first().path, codeMode ? QStringLiteral("/user/fastLogin") : QStringLiteral("/user/login"));
    QCOMPARE(m_stub.requests().first().json().toObject(), sent);
}

void LoginPageTest::lastAccountPrefilled()
{
    // Saved before openPage, since the prefill is read when the page is built.
    StorageUtils::saveLastAccount(QStringLiteral("trader@mail.cn"));
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(400, QStringLiteral("账号或密码错误")));
    LoginPage *page = openPage();
    QCOMPARE(page->accountField()->text(), QStringLiteral("trader@mail.cn"));
    QVERIFY(!page->isCodeMode());
    saveShot(m_app->window(), QStringLiteral("login-password"));
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    page->submit();
    // An e-mail passes the password-mode account check, and the request goes out.
    QCOMPARE(errorOf(page->accountField()), QString());
    QTRY_COMPARE(m_stub.requestCount(), 1);

    // The switch keeps the saved e-mail in the account field, and code mode then rejects it as not
    // a phone.
    page->setCodeMode(true);
    type(page->captcha()->controller(), QStringLiteral("123456"));
    page->submit();
    QCOMPARE(errorOf(page->accountField()), QStringLiteral("请输入正确的11位手机号"));
}

void LoginPageTest::modeSwitchClearsTheHiddenField()
{
    LoginPage *page = openPage();
    auto *passwordMode = page->findChild<QPushButton *>(QStringLiteral("passwordModeButton"));
    auto *codeMode = page->findChild<QPushButton *>(QStringLiteral("codeModeButton"));
    type(page->accountField()->lineEdit(), kPhone);
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));

    // Clicking the mode already shown leaves the typed password alone.
    QTest::mouseClick(passwordMode, Qt::LeftButton);  // the mode shown: nothing happens
    QCOMPARE(page->passwordField()->text(), QStringLiteral("abc123"));

    // Switching to code mode empties the password but keeps the account, and relabels that field
    // for a phone only.
    QTest::mouseClick(codeMode, Qt::LeftButton);
    QVERIFY(page->isCodeMode());
    QCOMPARE(page->passwordField()->text(), QString());
    QCOMPARE(page->accountField()->text(), kPhone);
    QCOMPARE(page->accountField()->label(), QStringLiteral("手机号"));
    QCOMPARE(page->accountField()->lineEdit()->placeholderText(), QStringLiteral("请输入11位手机号"));
    QVERIFY(page->captcha()->isVisibleTo(page));
    QVERIFY(!page->passwordField()->isVisibleTo(page));
    saveShot(m_app->window(), QStringLiteral("login-code"));

    // Switching back clears the typed code in turn and restores the phone-or-e-mail label.
    type(page->captcha()->controller(), QStringLiteral("123456"));
    QTest::mouseClick(passwordMode, Qt::LeftButton);
    QVERIFY(!page->isCodeMode());
    QCOMPARE(page->captcha()->controller()->text(), QString());
    QCOMPARE(page->accountField()->text(), kPhone);
    QCOMPARE(page->accountField()->label(), QStringLiteral("手机号或邮箱"));
}

void LoginPageTest::enterKey()
{
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(400, QStringLiteral("账号或密码错误")));
    LoginPage *page = openPage();
    // The window is activated because hasFocus is only reported for widgets in the active window.
    m_app->window()->activateWindow();
    page->setCodeMode(true);
    type(page->accountField()->lineEdit(), kPhone);
    page->accountField()->lineEdit()->setFocus();
    // In code mode Return in the account field moves focus to the code input instead of
    // submitting, hence no request.
    QTest::keyClick(page->accountField()->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(page->captcha()->controller()->hasFocus());
    QCOMPARE(m_stub.requestCount(), 0);

    page->setCodeMode(false);
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    // In password mode the same key in the account field submits, and the 400 reply opens an error
    // dialog.
    QTest::keyClick(page->accountField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_stub.requestCount(), 1);
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("errorDialog")));
    // The error dialog is rejected before the next Return, so the second attempt starts with no
    // error dialog open.
    m_dialogs->latest(QStringLiteral("errorDialog"))->reject();

    // Return in the password field submits too, giving the second request.
    QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_stub.requestCount(), 2);
}

void LoginPageTest::codeButtonCaptions()
{
    // The send route succeeds, so the countdown starts; fastLogin fails with 403 so a failure
    // state can be reached later.
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, QStringLiteral("验证码已发送"), true));
    m_stub.route(QStringLiteral("/user/fastLogin"), StubReply::envelope(403, QStringLiteral("验证码错误")));
    LoginPage *page = openPage();
    QPushButton *button = page->captcha()->button();
    page->setCodeMode(true);
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(button->isEnabled());

    type(page->accountField()->lineEdit(), kPhone);
    QTest::mouseClick(button, Qt::LeftButton);
    // A successful send turns the caption into a 60-second countdown and disables the button.
    QTRY_COMPARE(button->text(), QStringLiteral("重发(60)"));
    QVERIFY(!button->isEnabled());
    QCOMPARE(m_stub.requests().first().json().toObject(), QJsonObject({{"phone", kPhone}, {"type", "login"}}));
    // The countdown is driven by m_ticker instead of wall time: waiting() reaches 1 once a step is
    // queued, tick() advances one step (60 to 59) and run() plays out the rest.
    QTRY_COMPARE(m_ticker->waiting(), 1);
    m_ticker->tick();
    QTRY_COMPARE(button->text(), QStringLiteral("重发(59)"));

    m_ticker->run();
    QTRY_COMPARE(button->text(), QStringLiteral("重发(0)"));
    // Reaching 0 alone does not restore the button.
    QVERIFY(!button->isEnabled());
    // Only another state frees the button: here a failed sign-in.
    type(page->captcha()->controller(), QStringLiteral("000000"));
    page->submit();
    QTRY_VERIFY(isState<AuthFailure>(m_app->bloc<AuthBloc>().state()));
    // The AuthFailure state resets both the caption and the enabled flag.
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(button->isEnabled());
}

void LoginPageTest::codeRequestNeedsAPhone()
{
    LoginPage *page = openPage();
    page->setCodeMode(true);
    type(page->accountField()->lineEdit(), QStringLiteral("1380013800"));
    // Ten digits fail the phone check on click, and the error dialog is there at once, with no
    // polling needed.
    QTest::mouseClick(page->captcha()->button(), Qt::LeftButton);
    QDialog *dialog = m_dialogs->latest(QStringLiteral("errorDialog"));
    QVERIFY(dialog);
    QCOMPARE(labelText(dialog, "messageLabel"), QStringLiteral("提示：请输入正确的手机号"));
    QTest::qWait(20);
    // The short wait shows that no SMS request follows the refused click.
    QCOMPARE(m_stub.requestCount(), 0);
}

void LoginPageTest::reactions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("dialogName");  // empty: none
    // The route the navigator shows once the reply is handled, checked for every row.
    QTest::addColumn<QString>("route");       // the top route afterwards

    QTest::newRow("signed in: dashboard") << 200 << QString() << "/dashboard";
    QTest::newRow("421: set-password dialog") << 421 << "setPasswordDialog" << "/auth/login";
    QTest::newRow("other failure: error dialog") << 400 << "errorDialog" << "/auth/login";
}

void LoginPageTest::reactions()
{
    QFETCH(int, code);
    QFETCH(QString, dialogName);
    QFETCH(QString, route);

    // Only the 200 reply carries a token built from userPayload; the other codes send null data.
    const QJsonValue data = code == 200 ? QJsonValue(AuthTest::tokenWithPayload(userPayload())) : QJsonValue();
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(code, QStringLiteral("服务答复"), data));
    LoginPage *page = openPage();
    type(page->accountField()->lineEdit(), kPhone);
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    page->submit();
    // Waiting on the route first also proves that failures never leave the sign-in route.
    QTRY_COMPARE(m_app->navigator()->currentRoute(), route);
    if (dialogName.isEmpty()) {
        // After a success, waiting until loading ends keeps a late error dialog from slipping past
        // the check below.
        QTRY_VERIFY(!isState<AuthLoading>(m_app->bloc<AuthBloc>().state()));
        QCOMPARE(m_dialogs->latest(QStringLiteral("errorDialog")), nullptr);
        return;
    }
    QTRY_VERIFY(m_dialogs->latest(dialogName));
    QDialog *dialog = m_dialogs->latest(dialogName);
    // 421 opens the set-password dialog with the typed phone filled in and read-only, and no error
    // dialog alongside.
    if (code == 421) {
        auto *setPassword = qobject_cast<SetPasswordDialog *>(dialog);
        QVERIFY(setPassword);
        auto *phone = setPassword->findChild<QLineEdit *>(QStringLiteral("phoneEdit"));
        QCOMPARE(phone->text(), kPhone);
        QVERIFY(phone->isReadOnly());
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("设置登录密码"));
        QCOMPARE(m_dialogs->latest(QStringLiteral("errorDialog")), nullptr);
    } else {
        // Any other failure shows the server's message after a fixed prefix in the error dialog.
        QCOMPARE(labelText(dialog, "messageLabel"), QStringLiteral("提示：服务答复"));
    }
}

void LoginPageTest::weChatButton()
{
    LoginPage *page = openPage();
    // The WeChat button opens an error dialog with a fixed notice at once.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("wechatButton")), Qt::LeftButton);
    QCOMPARE(labelText(m_dialogs->latest(QStringLiteral("errorDialog")), "messageLabel"),
             QStringLiteral("提示：微信登录功能待对接"));
}

void LoginPageTest::setPasswordDialogChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    // One expected error per dialog field, in this order, with empty meaning no error on that
    // field.
    QTest::addColumn<QStringList>("errors");  // code, new password, confirmation

    QTest::newRow("all empty") << "" << "" << "" << QStringList{"请输入验证码", "请输入新密码", "请确认密码"};
    // A single character passes the code check, so only the password-length rule fires here.
    QTest::newRow("any code passes, short password") << "1" << "ab1" << "ab1"
                                                     << QStringList{"", "密码长度为6-20位", ""};
    QTest::newRow("no digit") << "123456" << "abcdefg" << "abcdefg" << QStringList{"", "密码需含至少一个数字", ""};
    QTest::newRow("no letter") << "123456" << "1234567" << "1234567" << QStringList{"", "密码需含至少一个字母", ""};
    // Length is checked before the letter rule: 21 digits report the length, not the missing
    // letter, while the mismatched confirmation is reported on the same click.
    QTest::newRow("21 long before letters") << "123456" << QString(21, '1') << "x"
                                            << QStringList{"", "密码长度为6-20位", "两次密码不一致"};
    // The confirmation is compared exactly, so one trailing space is a mismatch.
    QTest::newRow("confirmation not exactly equal") << "123456" << "abc123" << "abc123 "
                                                    << QStringList{"", "", "两次密码不一致"};
}

void LoginPageTest::setPasswordDialogChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QStringList, errors);

    LoginPage *page = openPage();
    // The dialog is built directly on the application's AuthBloc and parented to the page; no
    // routes are set, so the zero count proves invalid input never leaves the dialog.
    auto *dialog = new SetPasswordDialog(m_app->bloc<AuthBloc>(), kPhone, page);
    dialog->openModal();
    type(dialog->captcha()->controller(), code);
    type(dialog->newPasswordField()->lineEdit(), password);
    type(dialog->confirmField()->lineEdit(), confirmation);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QCOMPARE((QStringList{errorOf(dialog->captcha()->field()), errorOf(dialog->newPasswordField()),
                          errorOf(dialog->confirmField())}),
             errors);
    QTest::qWait(20);
    QCOMPARE(m_stub.requestCount(), 0);
    // Dismissed so that no modal dialog remains over the page after the row.
    dialog->dismiss();
}

void LoginPageTest::setPasswordThenSignIn()
{
    // A list of replies is served in order to successive /user/login requests: the first attempt
    // gets 421, the second a 200 with a token.
    m_stub.route(QStringLiteral("/user/login"),
                 QList<StubReply>{StubReply::envelope(421, QStringLiteral("该账号尚未设置密码，请先设置密码")),
                                  StubReply::envelope(200, QStringLiteral("ok"), AuthTest::tokenWithPayload(userPayload()))});
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, QStringLiteral("ok"), true));
    m_stub.route(QStringLiteral("/user/set-password"), StubReply::envelope(200, QStringLiteral("密码修改成功")));
    LoginPage *page = openPage();
    type(page->accountField()->lineEdit(), kPhone);
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    page->submit();
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("setPasswordDialog")));
    auto *dialog = qobject_cast<SetPasswordDialog *>(m_dialogs->latest(QStringLiteral("setPasswordDialog")));

    // A click outside the card does not close it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(dialog->isVisible());

    saveShot(m_app->window(), QStringLiteral("set-password-dialog"), dialog);
    // The dialog's code request uses the same body shape as the page's, type "login" included.
    QTest::mouseClick(dialog->captcha()->button(), Qt::LeftButton);
    QTRY_COMPARE(dialog->captcha()->button()->text(), QStringLiteral("重发(60)"));
    QCOMPARE(m_stub.requests().last().json().toObject(), QJsonObject({{"phone", kPhone}, {"type", "login"}}));

    type(dialog->captcha()->controller(), QStringLiteral("654321"));
    type(dialog->newPasswordField()->lineEdit(), QStringLiteral("newpass1"));
    type(dialog->confirmField()->lineEdit(), QStringLiteral("newpass1"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Polled on the last path because the submit is asynchronous and comes after the SMS request.
    QTRY_COMPARE(m_stub.requests().last().path, QStringLiteral("/user/set-password"));
    QCOMPARE(m_stub.requests().last().json().toObject(),
             QJsonObject({{"phone", kPhone}, {"code", "654321"}, {"newPassword", "newpass1"},
                          {"confirmPassword", "newpass1"}}));

    // The dialog closes itself; the page says how to go on.
    QTRY_VERIFY(!m_dialogs->latest(QStringLiteral("setPasswordDialog")));
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("adaptiveDialog")));
    QDialog *notice = m_dialogs->latest(QStringLiteral("adaptiveDialog"));
    QCOMPARE(labelText(notice, "titleLabel"), QStringLiteral("密码设置成功"));
    QCOMPARE(labelText(notice, "contentLabel"), QStringLiteral("初始密码已设置，请使用手机号+密码登录"));
    // Confirming the notice has to leave the page ready for the next sign-in checked below.
    QVERIFY(pressButton(notice, QStringLiteral("确定")));

    // Usable again at once: password mode, the phone kept, everything enabled.
    QVERIFY(!page->isCodeMode());
    QCOMPARE(page->accountField()->text(), kPhone);
    QVERIFY(page->loginButton()->isEnabled());
    QVERIFY(page->passwordField()->isEnabled());
    type(page->passwordField()->lineEdit(), QStringLiteral("newpass1"));
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/dashboard"));
    // All sign-in bodies are collected: exactly two, the refused first one and the one with the
    // new password.
    QList<QJsonObject> logins;
    for (const RecordedRequest &request : m_stub.requests()) {
        if (request.path == QStringLiteral("/user/login"))
            logins << request.json().toObject();
    }
    QCOMPARE(logins.size(), 2);
    QCOMPARE(logins.last(), QJsonObject({{"account", kPhone}, {"password", "newpass1"}}));
}

// QTEST_MAIN supplies main and the application object; the moc include below is needed because
// this Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(LoginPageTest)
#include "tst_login_page.moc"
