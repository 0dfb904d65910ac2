// The registration page with its code control and password fields, on the real application over the loopback stub:
// the checks in their order, the two modes, the focus chain, and the dialogs each outcome opens.
#include "AuthGuiSupport.h"

#include "features/auth/presentation/pages/LoginPage.h"
#include "features/auth/presentation/pages/RegisterPage.h"
#include "features/auth/presentation/widgets/CaptchaWidget.h"
#include "features/auth/presentation/widgets/PasswordField.h"
#include "support/HttpStub.h"

#include <QAction>
#include <QJsonObject>
#include <QTest>

using namespace AuthGui;
using namespace AuthTest;
using namespace GuiTest;

// QTest data columns only accept types known to Qt's meta-type system, so these declarations are
// what let the "sent" column hold a QJsonObject and the "exists" column hold a StubReply.
Q_DECLARE_METATYPE(QJsonObject)
Q_DECLARE_METATYPE(StubReply)

namespace {
// The one valid eleven-digit phone used throughout; the ten-digit rows use it with its last digit
// dropped, and the dialog texts and request bodies below expect exactly this value.
const QString kPhone = QStringLiteral("13800138000");
}

// Each test function, and each data row, opens a new register page through the sign-in page. They
// all share one stub for the class, and each gets fresh storage before it and a tear-down after
// it.
class RegisterPageTest : public AuthPageTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldChecks_data();
    void fieldChecks();
    void modeSwitchClearsPhoneCodeAndEmail();
    void focusChain();
    void passwordVisibility();
    void codeButton_data();
    void codeButton();
    void reactions_data();
    void reactions();
    void successLeadsToTheShell();

private:
    RegisterPage *openPage();

};

// Started once for the whole class rather than per row, so every test talks to the same stub and
// only its routes change between rows.
void RegisterPageTest::initTestCase()
{
    QVERIFY(startStub());
}

// Runs before each row, so no row sees storage left over by an earlier one; QVERIFY fails the row
// at once when storage cannot be opened.
void RegisterPageTest::init()
{
    QVERIFY(freshStorage());
}

// Runs after each row, failed or not, so the next row starts from sign-in again.
void RegisterPageTest::cleanup()
{
    tearDown();
}

// The register page is reached the way a user reaches it, so it sits above the sign-in page on the
// navigator. The qobject_cast yields nullptr when anything else ends up in front.
RegisterPage *RegisterPageTest::openPage()
{
    Navigator *navigator = startAtSignIn();
    // As the sign-in page's link does.
    QTest::mouseClick(navigator->currentPage()->findChild<QPushButton *>(QStringLiteral("registerLink")), Qt::LeftButton);
    return qobject_cast<RegisterPage *>(navigator->currentPage());
}

void RegisterPageTest::fieldChecks_data()
{
    QTest::addColumn<bool>("emailMode");
    QTest::addColumn<QString>("account");  // phone or e-mail
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QStringList>("errors");  // account, code, password, confirmation
    QTest::addColumn<QJsonObject>("sent");    // empty: nothing sent

    // An empty object marks the rows where no request may leave the page.
    const QJsonObject none;
    QTest::newRow("phone mode: all empty") << false << "" << "" << "" << ""
                                           << QStringList{"请输入手机号", "请输入验证码", "请设置密码", "请确认密码"} << none;
    // The ten-digit phone fails the length check, and a code of three spaces counts as empty. The
    // passwords match, so those two fields show nothing.
    QTest::newRow("ten-digit phone, blank code") << false << "1380013800" << "   " << "abc123" << "abc123"
                                                 << QStringList{"请输入正确的11位手机号", "请输入验证码", "", ""} << none;
    // The code is trimmed before it is checked and before it is sent, so " 123456 " goes out as
    // "123456".
    QTest::newRow("code with spaces around passes") << false << kPhone << " 123456 " << "abc123" << "abc123"
                                                    << QStringList{"", "", "", ""}
                                                    << QJsonObject{{"phone", kPhone}, {"code", "123456"},
                                                                   {"password", "abc123"}, {"confirmPassword", "abc123"}};
    QTest::newRow("code of 5") << false << kPhone << "12345" << "abc123" << "abc123"
                               << QStringList{"", "验证码为6位数字", "", ""} << none;
    QTest::newRow("letters only: digit missing") << false << kPhone << "123456" << "abcdefgh" << "abcdefgh"
                                                 << QStringList{"", "", "密码需含至少一个数字", ""} << none;
    QTest::newRow("digits only: letter missing") << false << kPhone << "123456" << "12345678" << "12345678"
                                                 << QStringList{"", "", "密码需含至少一个字母", ""} << none;
    // Twenty-one letters break both the length rule and the digit rule, and only the length
    // message is shown, so the length check runs first. The confirmation "x" differs as well, so
    // both password fields show an error.
    QTest::newRow("21 characters: length first") << false << kPhone << "123456" << QString(21, 'a') << "x"
                                                 << QStringList{"", "", "密码长度为6-20位", "两次输入的密码不一致"}
                                                 << none;
    QTest::newRow("5 characters") << false << kPhone << "123456" << "ab12c" << "ab12c"
                                  << QStringList{"", "", "密码长度为6-20位", ""} << none;
    // The password is trimmed before it is compared with the confirmation: "abc123 " becomes
    // "abc123", matches, and is sent trimmed.
    QTest::newRow("confirmation equals the trimmed password") << false << kPhone << "123456" << "abc123 " << "abc123"
                                                              << QStringList{"", "", "", ""}
                                                              << QJsonObject{{"phone", kPhone}, {"code", "123456"},
                                                                             {"password", "abc123"},
                                                                             {"confirmPassword", "abc123"}};
    QTest::newRow("confirmation differs") << false << kPhone << "123456" << "abc123" << "abc124"
                                          << QStringList{"", "", "", "两次输入的密码不一致"} << none;
    // In e-mail mode the code is not required, so its field stays clear even though it is empty.
    QTest::newRow("e-mail mode: empty") << true << "" << "" << "abc123" << "abc123"
                                        << QStringList{"请输入邮箱", "", "", ""} << none;
    QTest::newRow("e-mail mode: bad address") << true << "a@b" << "" << "abc123" << "abc123"
                                              << QStringList{"请输入正确的邮箱格式", "", "", ""} << none;
    // The e-mail body carries no code key at all.
    QTest::newRow("e-mail mode: sent without code") << true << "a@b.cn" << "" << "abc123" << "abc123"
                                                    << QStringList{"", "", "", ""}
                                                    << QJsonObject{{"email", "a@b.cn"}, {"password", "abc123"},
                                                                   {"confirmPassword", "abc123"}};
}

// Fills one row's fields, presses the register button, and compares the four error texts in a
// fixed order. It then checks either that no request left or that exactly one left with the
// expected body.
void RegisterPageTest::fieldChecks()
{
    QFETCH(bool, emailMode);
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QStringList, errors);
    QFETCH(QJsonObject, sent);

    // Both register routes answer with a failure, so a submission that passes the checks stays on
    // this page; only the body it sends is compared.
    m_stub.route(QStringLiteral("/user/register"), StubReply::envelope(500, QStringLiteral("稍后再试")));
    m_stub.route(QStringLiteral("/user/registerByEmail"), StubReply::envelope(500, QStringLiteral("稍后再试")));
    RegisterPage *page = openPage();
    QVERIFY(page);
    // The mode is set before typing because switching mode clears the phone, code and e-mail
    // fields.
    page->setEmailMode(emailMode);
    AuthTextField *accountField = emailMode ? page->emailField() : page->phoneField();
    type(accountField->lineEdit(), account);
    // The code is typed only in phone mode; in e-mail mode the captcha is hidden.
    if (!emailMode)
        type(page->captcha()->controller(), code);
    type(page->passwordField()->lineEdit(), password);
    type(page->confirmField()->lineEdit(), confirmation);
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);

    // The captcha's error is read in both modes; in e-mail mode every row expects it empty.
    QCOMPARE((QStringList{errorOf(accountField), errorOf(page->captcha()->field()), errorOf(page->passwordField()),
                          errorOf(page->confirmField())}),
             errors);
    // Rejected rows wait a fixed 20 ms so that a request sent through the event loop would have
    // reached the stub, then require none.
    if (sent.isEmpty()) {
        QTest::qWait(20);
        QCOMPARE(m_stub.requestCount(), 0);
        return;
    }
    // QTRY is needed because the request leaves asynchronously. The first request's JSON must
    // equal the row's "sent" exactly, with no extra or missing keys.
    QTRY_COMPARE(m_stub.requestCount(), 1);
    QCOMPARE(m_stub.requests().first().json().toObject(), sent);
}

// Switching to e-mail clears the phone and the code and hides the captcha, and switching back
// clears the e-mail. The password and the user name survive both switches.
void RegisterPageTest::modeSwitchClearsPhoneCodeAndEmail()
{
    RegisterPage *page = openPage();
    auto *subtitle = page->findChild<QLabel *>(QStringLiteral("subtitleLabel"));
    QCOMPARE(subtitle->text(), QStringLiteral("填写手机号完成注册"));
    saveShot(m_app->window(), QStringLiteral("register-phone"));
    type(page->phoneField()->lineEdit(), kPhone);
    type(page->captcha()->controller(), QStringLiteral("123456"));
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    // The user name is set directly rather than typed, since only its survival across the switches
    // matters.
    page->userNameField()->setText(QStringLiteral("老王"));

    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("emailModeButton")), Qt::LeftButton);
    QVERIFY(page->isEmailMode());
    QCOMPARE(subtitle->text(), QStringLiteral("填写邮箱和密码完成注册"));
    saveShot(m_app->window(), QStringLiteral("register-email"));
    QCOMPARE(page->phoneField()->text(), QString());
    QCOMPARE(page->captcha()->controller()->text(), QString());
    // isVisibleTo(page) checks the captcha's own visibility against the page, whatever state the
    // window is in.
    QVERIFY(!page->captcha()->isVisibleTo(page));
    type(page->emailField()->lineEdit(), QStringLiteral("a@b.cn"));

    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("phoneModeButton")), Qt::LeftButton);
    QCOMPARE(page->emailField()->text(), QString());
    QCOMPARE(page->passwordField()->text(), QStringLiteral("abc123"));
    QCOMPARE(page->userNameField()->text(), QStringLiteral("老王"));
}

// Tab and Return both walk phone, code, password, confirmation and user name in that order. In
// e-mail mode both keys lead from the e-mail field straight to the password.
void RegisterPageTest::focusChain()
{
    m_stub.route(QStringLiteral("/user/register"), StubReply::envelope(500, QStringLiteral("稍后再试")));
    RegisterPage *page = openPage();
    // A widget only gains keyboard focus inside the active window, so the window is activated
    // first and each hasFocus check waits with QTRY.
    m_app->window()->activateWindow();
    QLineEdit *phone = page->phoneField()->lineEdit();
    QLineEdit *code = page->captcha()->controller();
    QLineEdit *password = page->passwordField()->lineEdit();
    QLineEdit *confirm = page->confirmField()->lineEdit();
    QLineEdit *name = page->userNameField()->lineEdit();

    // Both keys run the whole chain, each time starting again from the phone field.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        phone->setFocus();
        QTRY_VERIFY(phone->hasFocus());
        // Keys go to whatever Qt reports as focused, not to the expected field, so a wrong focus
        // hop makes the next check fail instead of being hidden.
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_VERIFY(code->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_VERIFY(confirm->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_VERIFY(name->hasFocus());
    }
    // Enter in the user name submits: every check runs.
    QTest::keyClick(name, Qt::Key_Return);
    // All fields are empty here, so submitting from the user name shows the empty-phone message.
    QCOMPARE(errorOf(page->phoneField()), QStringLiteral("请输入手机号"));

    // The hidden captcha is skipped, so the e-mail field's next stop is the password.
    page->setEmailMode(true);
    QLineEdit *email = page->emailField()->lineEdit();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        email->setFocus();
        QTRY_VERIFY(email->hasFocus());
        QTest::keyClick(email, key);
        QTRY_VERIFY(password->hasFocus());
    }
}

// The toggle action flips only its own field between hidden and plain text, and a second trigger
// hides the text again.
void RegisterPageTest::passwordVisibility()
{
    RegisterPage *page = openPage();
    PasswordField *field = page->passwordField();
    QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
    field->toggleAction()->trigger();
    QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Normal);
    // The confirmation keeps its own flag.
    QCOMPARE(page->confirmField()->lineEdit()->echoMode(), QLineEdit::Password);
    field->toggleAction()->trigger();
    QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
}

void RegisterPageTest::codeButton_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<StubReply>("exists");
    QTest::addColumn<QString>("dialogTitle");  // empty: no dialog
    QTest::addColumn<QString>("dialogText");
    QTest::addColumn<QString>("caption");

    // This reply is routed only for the rows whose phone fails the local check, and those rows
    // never reach the stub.
    const StubReply unused = StubReply::envelope(200, "ok", false);
    QTest::newRow("empty phone") << "" << unused << "提示" << "请输入正确的11位手机号" << "获取验证码";
    QTest::newRow("ten digits") << "1380013800" << unused << "提示" << "请输入正确的11位手机号" << "获取验证码";
    // The phone already exists, so the account-exists dialog names it and no SMS request follows.
    QTest::newRow("registered phone") << kPhone << StubReply::envelope(200, "ok", true) << "账号已存在"
                                      << "手机号 13800138000 已完成注册，请直接登录。" << "获取验证码";
    // The leading space is trimmed: the SMS request carries the bare phone, and the countdown
    // caption starts at 60.
    QTest::newRow("new phone: code sent") << " " + kPhone << StubReply::envelope(200, "ok", false) << "" << ""
                                          << "重发(60)";
}

// Presses the code button for one phone and checks the resulting caption. It then checks either
// the two requests and the countdown, or the dialog that replaces them.
void RegisterPageTest::codeButton()
{
    QFETCH(QString, phone);
    QFETCH(StubReply, exists);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, dialogText);
    QFETCH(QString, caption);

    m_stub.route(QStringLiteral("/user/check-exist"), exists);
    // The SMS route always succeeds, so whether a code is sent depends only on the local phone
    // check and the exists reply.
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, "ok", true));
    RegisterPage *page = openPage();
    type(page->phoneField()->lineEdit(), phone);
    QTest::mouseClick(page->captcha()->button(), Qt::LeftButton);
    // Rows that stop early keep the original caption; QTRY waits for the asynchronous change in
    // the row that sends.
    QTRY_COMPARE(page->captcha()->button()->text(), caption);
    if (dialogTitle.isEmpty()) {
        // The exists check comes first and the SMS request second, so the second request is the
        // one compared.
        QTRY_COMPARE(m_stub.requestCount(), 2);
        QCOMPARE(m_stub.requests().at(1).json().toObject(), QJsonObject({{"phone", kPhone}, {"type", "register"}}));
        // The button stays disabled while the countdown runs.
        QVERIFY(!page->captcha()->button()->isEnabled());
        m_ticker->run();
        // Once the ticker has run, the caption reads zero and the button is still disabled at that
        // moment.
        QTRY_COMPARE(page->captcha()->button()->text(), QStringLiteral("重发(0)"));
        QVERIFY(!page->captcha()->button()->isEnabled());
        return;
    }
    // The refused rows open a dialog instead of changing the caption.
    QTRY_VERIFY(m_dialogs->latest());
    QDialog *dialog = m_dialogs->latest();
    QCOMPARE(labelText(dialog, "titleLabel"), dialogTitle);
    QCOMPARE(labelText(dialog, "contentLabel"), dialogText);
    // Under the field nothing is shown: the code request is not a form check.
    QCOMPARE(errorOf(page->phoneField()), QString());
    // A refusal leaves the button usable for another try.
    QVERIFY(page->captcha()->button()->isEnabled());
    QTest::qWait(20);
    // A failed local check sends nothing, while an already-registered phone has sent only the
    // exists check, which makes one request.
    QCOMPARE(m_stub.requestCount(), dialogTitle == QStringLiteral("提示") ? 0 : 1);
}

// Maps a server code and message to the dialog the page opens. A 409 names the account that was
// typed, a 403 shows the page's own text instead of the server's message, and any other code shows
// the server's message after a prefix.
void RegisterPageTest::reactions_data()
{
    QTest::addColumn<bool>("emailMode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("text");

    QTest::newRow("phone already registered") << false << 409 << "该手机号已注册，请直接登录" << "alreadyRegisteredDialog"
                                              << "13800138000 之前已完成注册，请直接登录。";
    QTest::newRow("e-mail already registered") << true << 409 << "该邮箱已注册，请直接登录" << "alreadyRegisteredDialog"
                                               << "a@b.cn 之前已完成注册，请直接登录。";
    QTest::newRow("403: code refused") << false << 403 << "验证码错误或已过期" << "errorDialog"
                                       << "提示：注册失败：验证码无效或已过期，请重新获取";
    QTest::newRow("other failure: its message") << false << 500 << "服务暂不可用" << "errorDialog" << "提示：服务暂不可用";
}

// Submits a valid form against a route answering with the row's code, then checks which dialog
// opens, its text, that the form is kept, and where the already-registered dialog's button leads.
void RegisterPageTest::reactions()
{
    QFETCH(bool, emailMode);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(QString, dialogName);
    QFETCH(QString, text);

    // The route matches the mode, since the two modes post to different paths.
    m_stub.route(emailMode ? QStringLiteral("/user/registerByEmail") : QStringLiteral("/user/register"),
                 StubReply::envelope(code, msg));
    RegisterPage *page = openPage();
    page->setEmailMode(emailMode);
    if (emailMode)
        type(page->emailField()->lineEdit(), QStringLiteral("a@b.cn"));
    else
        type(page->phoneField()->lineEdit(), kPhone);
    // The code is typed in both modes; the e-mail request leaves it out anyway, as shown in
    // fieldChecks.
    type(page->captcha()->controller(), QStringLiteral("123456"));
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    type(page->confirmField()->lineEdit(), QStringLiteral("abc123"));
    // submit() is called directly, which runs the same checks as the button.
    page->submit();
    QTRY_VERIFY(m_dialogs->latest(dialogName));
    QDialog *dialog = m_dialogs->latest(dialogName);
    // The error dialog puts its text in a different label from the already-registered dialog.
    QCOMPARE(labelText(dialog, dialogName == QStringLiteral("errorDialog") ? "messageLabel" : "contentLabel"), text);
    // Only the page in front reacts: the sign-in page beneath shows nothing.
    QCOMPARE(m_dialogs->open().size(), 1);
    // The form keeps its contents.
    QCOMPARE(page->passwordField()->text(), QStringLiteral("abc123"));

    // Only the already-registered dialog offers the sign-in button, and pressing it lands on the
    // sign-in route.
    if (dialogName == QStringLiteral("alreadyRegisteredDialog")) {
        QVERIFY(pressButton(dialog, QStringLiteral("去登录")));
        QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/auth/login"));
    }
}

// A successful registration returns a token built from the user payload. The page opens the
// success dialog, confirming it leads to the dashboard, and the dashboard shows the signed-in
// user.
void RegisterPageTest::successLeadsToTheShell()
{
    m_stub.route(QStringLiteral("/user/register"),
                 StubReply::envelope(200, QStringLiteral("注册成功"), AuthTest::tokenWithPayload(userPayload())));
    RegisterPage *page = openPage();
    type(page->phoneField()->lineEdit(), kPhone);
    type(page->captcha()->controller(), QStringLiteral("123456"));
    type(page->passwordField()->lineEdit(), QStringLiteral("abc123"));
    type(page->confirmField()->lineEdit(), QStringLiteral("abc123"));
    // The user name is trimmed before it is sent: "  老王 " goes out as "老王" under "username".
    page->userNameField()->setText(QStringLiteral("  老王 "));
    page->submit();
    QTRY_VERIFY(m_dialogs->latest(QStringLiteral("registerSuccessDialog")));
    QCOMPARE(m_stub.requests().first().json().toObject(),
             QJsonObject({{"phone", kPhone}, {"code", "123456"}, {"password", "abc123"}, {"confirmPassword", "abc123"},
                          {"username", "老王"}}));
    QDialog *dialog = m_dialogs->latest(QStringLiteral("registerSuccessDialog"));
    QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("注册成功"));
    QCOMPARE(labelText(dialog, "contentLabel"), QStringLiteral("账户注册成功，即将进入系统"));
    QVERIFY(pressButton(dialog, QStringLiteral("确认进入系统")));
    QTRY_COMPARE(m_app->navigator()->currentRoute(), QStringLiteral("/dashboard"));
    auto *label = m_app->navigator()->currentPage()->findChild<QLabel *>(QStringLiteral("signedInUserLabel"));
    QVERIFY(label);
    // QTRY because the label is filled in after the dashboard appears.
    QTRY_COMPARE(label->text(), QStringLiteral("当前用户：用户8000（13800138000）"));
}

QTEST_MAIN(RegisterPageTest)
#include "tst_register_page.moc"
