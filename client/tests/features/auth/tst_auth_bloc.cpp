// AuthBloc over the real repository and the loopback stub: the states of each event, overlapping handlers, the
// registration-code flow and the resend countdown (with its waits replaced by the test).
#include "AuthTestSupport.h"

#include "data/repositories/AuthRepositoryImpl.h"
#include "features/auth/bloc/AuthBloc.h"
#include "support/HttpStub.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace AuthTest;
using namespace std::chrono_literals;

// Registers both types with the meta-type system so they can serve as columns of QTest data
// tables.
Q_DECLARE_METATYPE(AuthEvent)
Q_DECLARE_METATYPE(StubReply)

namespace {

// The phone used by most rows; registration expects this same number back in
// UserAlreadyRegistered.
const QString kPhone = QStringLiteral("13800138000");

// Turns a state into a short text so whole sequences can be compared. The last branch takes every
// remaining alternative as a failure and prints its message and code, or "-" when the code is
// absent, as in Failure(msg,421).
QString describe(const AuthState &state)
{
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AuthInitial>)
                return QStringLiteral("Initial");
            else if constexpr (std::is_same_v<S, AuthLoading>)
                return QStringLiteral("Loading");
            else if constexpr (std::is_same_v<S, AuthLoginSuccess>)
                return QStringLiteral("LoginSuccess");
            else if constexpr (std::is_same_v<S, AuthRegisterSuccess>)
                return QStringLiteral("RegisterSuccess");
            else if constexpr (std::is_same_v<S, AuthPasswordSetSuccess>)
                return QStringLiteral("PasswordSetSuccess");
            else if constexpr (std::is_same_v<S, AuthCaptchaSent>)
                return QStringLiteral("CaptchaSent(%1)").arg(s.remaining);
            else if constexpr (std::is_same_v<S, AuthUserAlreadyRegistered>)
                return QStringLiteral("UserAlreadyRegistered(%1)").arg(s.phone);
            else if constexpr (std::is_same_v<S, AuthUserInfoLoaded>)
                return QStringLiteral("UserInfoLoaded(%1)").arg(s.user.id);
            else if constexpr (std::is_same_v<S, AuthLoggedOut>)
                return QStringLiteral("LoggedOut");
            else if constexpr (std::is_same_v<S, AuthTokenValid>)
                return QStringLiteral("TokenValid(%1)").arg(s.user.id);
            else if constexpr (std::is_same_v<S, AuthTokenInvalid>)
                return QStringLiteral("TokenInvalid");
            else
                return QStringLiteral("Failure(%1,%2)")
                    .arg(s.failure.message())
                    .arg(s.failure.code() ? QString::number(*s.failure.code()) : QStringLiteral("-"));
        },
        state);
}

// The states a machine publishes, as short texts.
class StateLog
{
public:
    // Appends the text of each state as it is published. The connection uses m_context as its
    // context object, so it ends when the log is destroyed and never writes into a dead list.
    explicit StateLog(AuthBloc &bloc)
    {
        QObject::connect(&bloc, &BlocBase::stateChanged, &m_context, [this, &bloc] { m_states << describe(bloc.state()); });
    }
    const QStringList &states() const { return m_states; }
    QString last() const { return m_states.isEmpty() ? QString() : m_states.last(); }

private:
    QObject m_context;
    QStringList m_states;
};

} // namespace

class AuthBlocTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void simpleEvents_data();
    void simpleEvents();
    void loginWithoutPasswordSendsAccountOnly();
    void overlappingHandlersPublishInAnswerOrder();
    void userInfoIgnoredWhileLoading();
    void userInfoLoadedFromToken();
    void registrationCode_data();
    void registrationCode();
    void countdownRunsToZeroThenClears();
    void countdownCancelled();
    void overlappingCountdownsShareOneCounter();
    void countdownTicksAfterOtherStates();
    void checkToken_data();
    void checkToken();
    void closedMachinePublishesNothing();

private:
    std::unique_ptr<AuthBloc> makeBloc();

    HttpStub m_stub;
    std::unique_ptr<TempStore> m_store;
};

// A new machine over the real repository, so its requests go to the stub at the configured base
// URL.
std::unique_ptr<AuthBloc> AuthBlocTest::makeBloc()
{
    return std::make_unique<AuthBloc>(std::make_unique<AuthRepositoryImpl>());
}

// The stub starts once for the whole class and the client is pointed at it; routes and recorded
// requests are cleared after each test.
void AuthBlocTest::initTestCase()
{
    QVERIFY(m_stub.start());
    ApiConfig::setBaseUrlForTesting(m_stub.baseUrl());
}

void AuthBlocTest::init()
{
    // Each test gets empty storage, so a token saved by one test is never seen by the next.
    m_store = std::make_unique<TempStore>();
    QVERIFY(m_store->isValid());
}

void AuthBlocTest::cleanup()
{
    m_stub.clear();
    m_store.reset();
}

void AuthBlocTest::simpleEvents_data()
{
    // Each row gives an event, the stub path and reply for it, and the exact states expected. An
    // empty path means the event is handled without any request.
    QTest::addColumn<AuthEvent>("event");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QStringList>("states");

    const QJsonValue token(QStringLiteral("h.p.s"));
    const QJsonValue none;
    QTest::newRow("password sign-in") << AuthEvent(AuthLoginWithPhoneEvent{kPhone, QStringLiteral("abc123")})
                                      << "/user/login" << 200 << token
                                      << QStringList{"Loading", "LoginSuccess"};
    QTest::newRow("password sign-in without password set: 421")
        << AuthEvent(AuthLoginWithPhoneEvent{kPhone, QStringLiteral("abc123")}) << "/user/login" << 421 << none
        << QStringList{"Loading", "Failure(msg,421)"};
    QTest::newRow("code sign-in") << AuthEvent(AuthFastLoginEvent{kPhone, QStringLiteral("123456")})
                                  << "/user/fastLogin" << 200 << token << QStringList{"Loading", "LoginSuccess"};
    QTest::newRow("register by phone")
        << AuthEvent(AuthRegisterWithPhoneEvent{kPhone, "123456", "abc123", "abc123", std::nullopt})
        << "/user/register" << 200 << token << QStringList{"Loading", "RegisterSuccess"};
    QTest::newRow("register by e-mail: refused")
        << AuthEvent(AuthRegisterByEmailEvent{"a@b.cn", "abc123", "abc123", QStringLiteral("n")})
        << "/user/registerByEmail" << 409 << none << QStringList{"Loading", "Failure(msg,409)"};
    QTest::newRow("set password") << AuthEvent(AuthSetPasswordEvent{kPhone, "123456", "abc123", "abc123"})
                                  << "/user/set-password" << 200 << none
                                  << QStringList{"Loading", "PasswordSetSuccess"};
    QTest::newRow("change password") << AuthEvent(AuthChangePasswordEvent{kPhone, std::nullopt, "123456", "a1b2c3",
                                                                          "a1b2c3"})
                                     << "/user/change-password" << 200 << none
                                     << QStringList{"Loading", "PasswordSetSuccess"};
    // A refused code request only publishes a failure and starts no countdown.
    QTest::newRow("code request refused: no countdown")
        << AuthEvent(AuthSendCaptchaEvent{kPhone, "login"}) << "/user/send-sms-code" << 429 << none
        << QStringList{"Loading", "Failure(msg,429)"};
    // Without a stored token, logout and user info finish locally; user info fails with code 401.
    QTest::newRow("logout without token") << AuthEvent(AuthLogoutEvent{}) << QString() << 0 << none
                                          << QStringList{"Loading", "LoggedOut"};
    QTest::newRow("user info without token: 401") << AuthEvent(AuthGetUserInfoEvent{}) << QString() << 0 << none
                                                  << QStringList{"Loading", "Failure(请先登录,401)"};
}

void AuthBlocTest::simpleEvents()
{
    QFETCH(AuthEvent, event);
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QJsonValue, data);
    QFETCH(QStringList, states);

    // Only rows with a path get a route; for the others the stub must receive nothing.
    if (!path.isEmpty())
        m_stub.route(path, StubReply::envelope(code, QStringLiteral("msg"), data));
    auto bloc = makeBloc();
    StateLog log(*bloc);
    bloc->add(event);
    // Waits until as many states as expected have arrived and then compares them, so an extra,
    // missing or misordered state fails.
    QTRY_COMPARE(log.states().size(), states.size());
    QCOMPARE(log.states(), states);
    QCOMPARE(m_stub.requestCount(), path.isEmpty() ? 0 : 1);
    // None of these events leaves a countdown running, the refused code request included.
    QCOMPARE(bloc->countdownRemaining(), std::nullopt);
}

void AuthBlocTest::loginWithoutPasswordSendsAccountOnly()
{
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(200, "ok", QStringLiteral("h.p.s")));
    auto bloc = makeBloc();
    StateLog log(*bloc);
    // A missing password must send a body holding only the account key, and the returned token
    // must then be stored.
    bloc->add(AuthLoginWithPhoneEvent{QStringLiteral("a@b.cn"), std::nullopt});
    QTRY_COMPARE(log.last(), QStringLiteral("LoginSuccess"));
    QCOMPARE(m_stub.requests().first().json().toObject(), QJsonObject({{"account", "a@b.cn"}}));
    QCOMPARE(StorageUtils::getToken(), std::optional<QString>(QStringLiteral("h.p.s")));
}

void AuthBlocTest::overlappingHandlersPublishInAnswerOrder()
{
    // The first sign-in answers late with a refusal, the second at once: both run, the late answer stays.
    m_stub.route(QStringLiteral("/user/login"),
                 QList<StubReply>{StubReply::envelope(400, "late").after(150ms),
                                  StubReply::envelope(200, "ok", QStringLiteral("h.p.s"))});
    auto bloc = makeBloc();
    StateLog log(*bloc);
    bloc->add(AuthLoginWithPhoneEvent{kPhone, QStringLiteral("wrong1")});
    // Waiting for the first request to reach the stub ensures it takes the delayed refusal and the
    // second takes the success.
    QTRY_COMPARE(m_stub.requestCount(), 1);
    bloc->add(AuthLoginWithPhoneEvent{kPhone, QStringLiteral("right1")});
    // Waits past the 150 ms delay for the late refusal to arrive.
    QTRY_COMPARE(log.states().size(), 3);
    // The second Loading equals the current state and is not published again.
    QCOMPARE(log.states(), (QStringList{"Loading", "LoginSuccess", "Failure(late,400)"}));
}

void AuthBlocTest::userInfoIgnoredWhileLoading()
{
    // A readable token is stored, so user info could otherwise succeed. The sign-in reply is
    // delayed 100 ms to keep the machine in Loading.
    StorageUtils::saveToken(tokenWithPayload(userPayload()));
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(200, "ok", QStringLiteral("h.p.s")).after(100ms));
    auto bloc = makeBloc();
    StateLog log(*bloc);
    bloc->add(AuthLoginWithPhoneEvent{kPhone, QStringLiteral("abc123")});
    // Loading is already published when add returns, before any event loop runs.
    QCOMPARE(log.states(), QStringList{"Loading"});
    bloc->add(AuthGetUserInfoEvent{});
    // User info asked for while Loading publishes nothing.
    QCOMPARE(log.states(), QStringList{"Loading"});
    QTRY_COMPARE(log.last(), QStringLiteral("LoginSuccess"));
    // Gives a queued user-info handler time to publish before the final check.
    QTest::qWait(20);
    QCOMPARE(log.states(), (QStringList{"Loading", "LoginSuccess"}));
}

void AuthBlocTest::userInfoLoadedFromToken()
{
    // User info comes from the stored token's payload (id 42 and the phone claim), and no request
    // is made.
    StorageUtils::saveToken(tokenWithPayload(userPayload(kPhone, 42)));
    auto bloc = makeBloc();
    StateLog log(*bloc);
    bloc->add(AuthGetUserInfoEvent{});
    QTRY_COMPARE(log.states(), (QStringList{"Loading", "UserInfoLoaded(42)"}));
    QCOMPARE(std::get<AuthUserInfoLoaded>(bloc->state()).user.phone, std::optional<QString>(kPhone));
    QCOMPARE(m_stub.requestCount(), 0);
}

void AuthBlocTest::registrationCode_data()
{
    QTest::addColumn<StubReply>("exists");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("last");

    // The existence check decides the flow. A registered phone stops after one request. A new
    // phone, or a reply with no data, leads to a second request for a register code and a
    // countdown from 60. A refused check fails after one request.
    QTest::newRow("registered phone: no code sent") << StubReply::envelope(200, "ok", true) << 1
                                                    << "UserAlreadyRegistered(13800138000)";
    QTest::newRow("new phone: register code, countdown") << StubReply::envelope(200, "ok", false) << 2
                                                         << "CaptchaSent(60)";
    QTest::newRow("no data counts as new") << StubReply::json(200, QJsonObject{{"code", 200}, {"msg", "ok"}}) << 2
                                           << "CaptchaSent(60)";
    QTest::newRow("check refused") << StubReply::envelope(500, "down") << 1 << "Failure(down,500)";
}

void AuthBlocTest::registrationCode()
{
    QFETCH(StubReply, exists);
    QFETCH(int, requests);
    QFETCH(QString, last);

    m_stub.route(QStringLiteral("/user/check-exist"), exists);
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, "ok", true));
    // The manual ticker holds the first countdown step, so the state stays at CaptchaSent(60)
    // while it is checked.
    ManualTicker ticker;
    auto bloc = makeBloc();
    bloc->setDelay(ticker.delay());
    StateLog log(*bloc);
    bloc->add(AuthCheckAndSendCaptchaEvent{kPhone});
    QTRY_COMPARE(log.states(), (QStringList{"Loading", last}));
    QCOMPARE(m_stub.requestCount(), requests);
    if (requests == 2) {
        // The second request asks for a code of type register for the same phone.
        QCOMPARE(m_stub.requests().at(1).json().toObject(), QJsonObject({{"phone", kPhone}, {"type", "register"}}));
        QCOMPARE(bloc->countdownRemaining(), std::optional<int>(60));
    } else {
        QCOMPARE(bloc->countdownRemaining(), std::nullopt);
    }
}

void AuthBlocTest::countdownRunsToZeroThenClears()
{
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, "ok", true));
    auto bloc = makeBloc();
    QList<std::chrono::milliseconds> waits;
    // A 1 ms tick with the real delay lets all steps run quickly, and the wrapper records each
    // wait it is asked for.
    bloc->setTickInterval(1ms);
    bloc->setDelay([&waits](std::chrono::milliseconds d) -> QCoro::Task<void> {
        waits << d;
        co_await BlocBase::defaultDelay()(d);
    });
    StateLog log(*bloc);
    bloc->add(AuthSendCaptchaEvent{kPhone, "login"});
    QTRY_COMPARE(log.last(), QStringLiteral("CaptchaSent(0)"));
    QStringList expected{"Loading"};
    // One CaptchaSent per value from 60 down to 0 gives 61 states with a wait between each pair,
    // hence 60 waits.
    for (int n = 60; n >= 0; --n)
        expected << QStringLiteral("CaptchaSent(%1)").arg(n);
    QCOMPARE(log.states(), expected);
    QCOMPARE(waits.size(), 60);
    QCOMPARE(waits.first(), 1ms);
    // On reaching zero the countdown clears itself.
    QCOMPARE(bloc->countdownRemaining(), std::nullopt);
    // A machine left with its default settings ticks once per second.
    QCOMPARE(AuthBloc(std::make_unique<AuthRepositoryImpl>()).tickInterval(), 1000ms);
}

void AuthBlocTest::countdownCancelled()
{
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, "ok", true));
    ManualTicker ticker;
    auto bloc = makeBloc();
    bloc->setDelay(ticker.delay());
    StateLog log(*bloc);
    bloc->add(AuthSendCaptchaEvent{kPhone, "login"});
    // After one tick the count is 59 and a second wait is pending. Cancelling and then releasing
    // that wait publishes no 58 and starts no new wait, and the state stays CaptchaSent.
    QTRY_COMPARE(ticker.waiting(), 1);
    ticker.tick();
    QTRY_COMPARE(log.last(), QStringLiteral("CaptchaSent(59)"));
    QTRY_COMPARE(ticker.waiting(), 1);
    bloc->cancelCaptchaCountdown();
    ticker.tick();
    // Gives a resumed step time to publish before the log is checked.
    QTest::qWait(10);
    QCOMPARE(log.states(), (QStringList{"Loading", "CaptchaSent(60)", "CaptchaSent(59)"}));
    QCOMPARE(ticker.waiting(), 0);
    QVERIFY(std::holds_alternative<AuthCaptchaSent>(bloc->state()));
}

void AuthBlocTest::overlappingCountdownsShareOneCounter()
{
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, "ok", true));
    ManualTicker ticker;
    auto bloc = makeBloc();
    bloc->setDelay(ticker.delay());
    StateLog log(*bloc);
    bloc->add(AuthSendCaptchaEvent{kPhone, "login"});
    QTRY_COMPARE(ticker.waiting(), 1);
    ticker.tick();
    QTRY_COMPARE(log.last(), QStringLiteral("CaptchaSent(59)"));
    // A second code while the first countdown runs sets the counter back to 60; both then count it down.
    bloc->add(AuthSendCaptchaEvent{kPhone, "login"});
    // Both countdowns now wait on the ticker. One tick releases both, and each takes one off the
    // shared counter: 60 to 59, then 58.
    QTRY_COMPARE(ticker.waiting(), 2);
    QCOMPARE(bloc->countdownRemaining(), std::optional<int>(60));
    ticker.tick();
    QTRY_COMPARE(log.last(), QStringLiteral("CaptchaSent(58)"));
    QCOMPARE(log.states(), (QStringList{"Loading", "CaptchaSent(60)", "CaptchaSent(59)", "Loading", "CaptchaSent(60)",
                                        "CaptchaSent(59)", "CaptchaSent(58)"}));
    // Releases the pending waits after the cancel, so the countdowns end without publishing.
    bloc->cancelCaptchaCountdown();
    ticker.tick();
}

void AuthBlocTest::countdownTicksAfterOtherStates()
{
    m_stub.route(QStringLiteral("/user/send-sms-code"), StubReply::envelope(200, "ok", true));
    // A code sign-in fails while the countdown is waiting.
    m_stub.route(QStringLiteral("/user/fastLogin"), StubReply::envelope(403, "验证码错误"));
    ManualTicker ticker;
    auto bloc = makeBloc();
    bloc->setDelay(ticker.delay());
    StateLog log(*bloc);
    bloc->add(AuthSendCaptchaEvent{kPhone, "login"});
    QTRY_COMPARE(ticker.waiting(), 1);
    bloc->add(AuthFastLoginEvent{kPhone, QStringLiteral("000000")});
    QTRY_COMPARE(log.last(), QStringLiteral("Failure(验证码错误,403)"));
    // The next step still publishes CaptchaSent(59) although the current state is a failure, so
    // the countdown runs on over other states.
    ticker.tick();
    QTRY_COMPARE(log.last(), QStringLiteral("CaptchaSent(59)"));
    bloc->cancelCaptchaCountdown();
    ticker.tick();
}

void AuthBlocTest::checkToken_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<int>("requests");

    // Missing or unreadable tokens are invalid with no request. A readable token is valid at once
    // and then refreshed with one request, which replaces the stored token.
    QTest::newRow("no token") << std::optional<QString>() << QStringList{"Loading", "TokenInvalid"} << 0;
    QTest::newRow("unreadable token") << std::optional<QString>(QStringLiteral("a.b.c"))
                                      << QStringList{"Loading", "TokenInvalid"} << 0;
    QTest::newRow("readable: valid, then refreshed")
        << std::optional<QString>(tokenWithPayload(userPayload(kPhone, 9)))
        << QStringList{"Loading", "TokenValid(9)"} << 1;
}

void AuthBlocTest::checkToken()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(QStringList, states);
    QFETCH(int, requests);

    if (token)
        StorageUtils::saveToken(*token);
    m_stub.route(QStringLiteral("/user/refresh-token"), StubReply::envelope(200, "ok", QStringLiteral("new.tok.en")));
    auto bloc = makeBloc();
    StateLog log(*bloc);
    bloc->add(AuthCheckTokenEvent{});
    QTRY_COMPARE(log.states(), states);
    QTRY_COMPARE(m_stub.requestCount(), requests);
    if (requests)
        QTRY_COMPARE(StorageUtils::getToken(), std::optional<QString>(QStringLiteral("new.tok.en")));
    // Checked again after the refresh to show that the refresh publishes no further state.
    QCOMPARE(log.states(), states);
}

void AuthBlocTest::closedMachinePublishesNothing()
{
    // The sign-in reply is delayed 50 ms so that it arrives after close.
    m_stub.route(QStringLiteral("/user/login"), StubReply::envelope(200, "ok", QStringLiteral("h.p.s")).after(50ms));
    auto bloc = makeBloc();
    StateLog log(*bloc);
    bloc->add(AuthLoginWithPhoneEvent{kPhone, QStringLiteral("abc123")});
    bloc->close();
    // An event added after close publishes nothing.
    bloc->add(AuthLogoutEvent{});
    // The sign-in request still reaches the stub, but its answer, awaited past the delay,
    // publishes nothing. Only the Loading published before close remains.
    QTRY_COMPARE(m_stub.requestCount(), 1);
    QTest::qWait(100);
    QCOMPARE(log.states(), QStringList{"Loading"});
}

QTEST_GUILESS_MAIN(AuthBlocTest)
#include "tst_auth_bloc.moc"
