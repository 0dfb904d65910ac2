// The auth data layer against the loopback stub: what each operation sends, which answers succeed, what is stored,
// and the local operations on the token.
#include "AuthTestSupport.h"

#include "core/error/ErrorHandler.h"
#include "core/utils/JwtUtils.h"
#include "core/utils/StorageUtils.h"
#include "data/repositories/AuthRepositoryImpl.h"
#include "support/HttpStub.h"
#include "support/ResultTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace AuthTest;

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(std::optional<Failure>)
Q_DECLARE_METATYPE(StubReply)

namespace {

// Runs one repository operation by name with fixed arguments; answers its failure, if any.
std::optional<Failure> run(AuthRepositoryImpl &repository, const QString &operation)
{
    auto failureOf = [](const auto &result) -> std::optional<Failure> {
        return result.isOk() ? std::nullopt : std::optional<Failure>(result.failure());
    };
    const QString phone = QStringLiteral("13800138000");
    if (operation == "login with password")
        return failureOf(await(repository.loginWithPhone(phone, QStringLiteral("abc123"))));
    if (operation == "login without password")
        return failureOf(await(repository.loginWithPhone(phone, std::nullopt)));
    if (operation == "fastLogin")
        return failureOf(await(repository.fastLogin(phone, QStringLiteral("123456"))));
    if (operation == "registerWithPhone")
        return failureOf(await(repository.registerWithPhone(
            phone, QStringLiteral("123456"), QStringLiteral("abc123"), QStringLiteral("abc123"), QStringLiteral("老王"))));
    if (operation == "registerWithPhone without name")
        return failureOf(await(repository.registerWithPhone(
            phone, QStringLiteral("123456"), QStringLiteral("abc123"), QStringLiteral("abc123"), std::nullopt)));
    if (operation == "registerByEmail")
        return failureOf(await(repository.registerByEmail(
            QStringLiteral("a@b.cn"), QStringLiteral("abc123"), QStringLiteral("abc123"), QStringLiteral("老王"))));
    if (operation == "registerByEmail without name")
        return failureOf(await(repository.registerByEmail(
            QStringLiteral("a@b.cn"), QStringLiteral("abc123"), QStringLiteral("abc123"), std::nullopt)));
    if (operation == "sendCaptcha")
        return failureOf(await(repository.sendCaptcha(phone, QStringLiteral("login"))));
    if (operation == "sendEmailCaptcha")
        return failureOf(await(repository.sendEmailCaptcha(QStringLiteral("a@b.cn"))));
    if (operation == "checkUserExist")
        return failureOf(await(repository.checkUserExist(phone)));
    if (operation == "setPassword")
        return failureOf(await(repository.setPassword(phone, QStringLiteral("123456"),
                                                               QStringLiteral("abc123"), QStringLiteral("abc123"))));
    if (operation == "changePassword by e-mail")
        return failureOf(await(repository.changePassword(QString(), QStringLiteral("a@b.cn"),
                                                                  QStringLiteral("123456"), QStringLiteral("abc123"),
                                                                  QStringLiteral("abc124"))));
    if (operation == "changePassword by phone")
        return failureOf(await(repository.changePassword(phone, std::nullopt, QStringLiteral("123456"),
                                                                  QStringLiteral("abc123"), QStringLiteral("abc124"))));
    if (operation == "refreshToken")
        return failureOf(await(repository.refreshToken()));
    qFatal("unknown operation");
}

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class AuthRepositoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void checkUserExist_data();
    void checkUserExist();

    void checkTokenValid();
    void getUserInfo_data();
    void getUserInfo();
    void logout_data();
    void logout();

    void parsePayload_data();
    void parsePayload();
    void parseUser_data();
    void parseUser();
    void userEquality();

private:
    HttpStub m_stub;
    std::unique_ptr<TempStore> m_store;
};

void AuthRepositoryTest::initTestCase()
{
    QVERIFY(m_stub.start());
    ApiConfig::setBaseUrlForTesting(m_stub.baseUrl());
}

void AuthRepositoryTest::init()
{
    m_store = std::make_unique<TempStore>();
    QVERIFY(m_store->isValid());
}

void AuthRepositoryTest::cleanup()
{
    m_stub.clear();
    m_store.reset();
}

void AuthRepositoryTest::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("data");  // what the stub answers as data
    QTest::addColumn<QByteArray>("body");  // exactly as sent: keys in order, optional keys left out
    QTest::addColumn<bool>("hasBody");

    const QJsonValue token(QStringLiteral("h.p.s"));
    QTest::newRow("login with password") << "login with password" << QByteArray("POST") << "/user/login" << token
                                         << QByteArray(R"({"account":"13800138000","password":"abc123"})") << true;
    QTest::newRow("login without password: account only")
        << "login without password" << QByteArray("POST") << "/user/login" << token
        << QByteArray(R"({"account":"13800138000"})") << true;
    QTest::newRow("fastLogin") << "fastLogin" << QByteArray("POST") << "/user/fastLogin" << token
                               << QByteArray(R"({"account":"13800138000","code":"123456"})") << true;
    QTest::newRow("registerWithPhone") << "registerWithPhone" << QByteArray("POST") << "/user/register" << token
                                       << QByteArray(R"({"phone":"13800138000","code":"123456","password":"abc123",)"
                                                 R"("confirmPassword":"abc123","username":"老王"})")
                                       << true;
    QTest::newRow("registerWithPhone: no username key")
        << "registerWithPhone without name" << QByteArray("POST") << "/user/register" << token
        << QByteArray(R"({"phone":"13800138000","code":"123456","password":"abc123","confirmPassword":"abc123"})")
        << true;
    QTest::newRow("registerByEmail") << "registerByEmail" << QByteArray("POST") << "/user/registerByEmail" << token
                                     << QByteArray(R"({"email":"a@b.cn","password":"abc123","confirmPassword":"abc123",)"
                                               R"("username":"老王"})")
                                     << true;
    QTest::newRow("registerByEmail: no username key")
        << "registerByEmail without name" << QByteArray("POST") << "/user/registerByEmail" << token
        << QByteArray(R"({"email":"a@b.cn","password":"abc123","confirmPassword":"abc123"})") << true;
    QTest::newRow("sendCaptcha") << "sendCaptcha" << QByteArray("POST") << "/user/send-sms-code" << QJsonValue(true)
                                 << QByteArray(R"({"phone":"13800138000","type":"login"})") << true;
    QTest::newRow("sendEmailCaptcha") << "sendEmailCaptcha" << QByteArray("POST") << "/user/send-email-code"
                                      << QJsonValue(true) << QByteArray(R"({"email":"a@b.cn"})") << true;
    QTest::newRow("setPassword") << "setPassword" << QByteArray("POST") << "/user/set-password" << QJsonValue()
                                 << QByteArray(R"({"phone":"13800138000","code":"123456","newPassword":"abc123",)"
                                           R"("confirmPassword":"abc123"})")
                                 << true;
    QTest::newRow("changePassword: empty phone sends e-mail only")
        << "changePassword by e-mail" << QByteArray("POST") << "/user/change-password" << QJsonValue()
        << QByteArray(R"({"email":"a@b.cn","code":"123456","newPassword":"abc123","confirmPassword":"abc124"})") << true;
    QTest::newRow("changePassword: absent e-mail left out")
        << "changePassword by phone" << QByteArray("POST") << "/user/change-password" << QJsonValue()
        << QByteArray(R"({"phone":"13800138000","code":"123456","newPassword":"abc123","confirmPassword":"abc124"})")
        << true;
    QTest::newRow("refreshToken: no body") << "refreshToken" << QByteArray("POST") << "/user/refresh-token" << token
                                           << QByteArray() << false;
}

void AuthRepositoryTest::requests()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonValue, data);
    QFETCH(QByteArray, body);
    QFETCH(bool, hasBody);

    m_stub.route(path, StubReply::envelope(200, QStringLiteral("ok"), data));
    AuthRepositoryImpl repository;
    QCOMPARE(run(repository, operation), std::nullopt);

    QCOMPARE(m_stub.requestCount(), 1);
    const RecordedRequest &request = m_stub.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QVERIFY(request.rawQuery.isEmpty());
    if (hasBody) {
        QCOMPARE(request.body, body);
        // Every value travels as a text.
        for (const QJsonValue &value : request.json().toObject())
            QVERIFY(value.isString());
    } else {
        QVERIFY(request.body.isEmpty());
    }
}

void AuthRepositoryTest::answers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<StubReply>("reply");
    QTest::addColumn<std::optional<Failure>>("failure");
    QTest::addColumn<std::optional<QString>>("storedToken");

    const auto none = std::optional<Failure>();
    const auto kept = std::optional<QString>(QStringLiteral("old.token.kept"));
    const auto fresh = std::optional<QString>(QStringLiteral("new.token.here"));
    const QJsonValue token(QStringLiteral("new.token.here"));

    QTest::newRow("login: token stored") << "login with password" << "/user/login"
                                         << StubReply::envelope(200, QStringLiteral("登录成功"), token) << none
                                         << fresh;
    QTest::newRow("login: code 200, null data fails with 200, stores nothing")
        << "login with password" << "/user/login" << StubReply::envelope(200, QStringLiteral("奇怪"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("奇怪"), 200)) << kept;
    QTest::newRow("login: refused with the service's msg and code")
        << "login with password" << "/user/login"
        << StubReply::envelope(421, QStringLiteral("该账号尚未设置密码，请先设置密码"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("该账号尚未设置密码，请先设置密码"), 421)) << kept;
    QTest::newRow("login: data not a text is unreadable, no code")
        << "login with password" << "/user/login" << StubReply::envelope(200, QStringLiteral("ok"), QJsonValue(42))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("响应格式错误：data 不是文本"))) << kept;
    QTest::newRow("login: body not an envelope, no code")
        << "login with password" << "/user/login" << StubReply::raw(200, "<html>")
        << std::optional<Failure>(BusinessFailure(QStringLiteral("响应格式错误：响应体不是JSON对象"))) << kept;
    QTest::newRow("login: HTTP 400 goes through the transport mapping")
        << "login with password" << "/user/login"
        << StubReply::json(400, QJsonObject{{"code", 400}, {"msg", QStringLiteral("账号或密码错误")}})
        << std::optional<Failure>(BusinessFailure(QStringLiteral("账号或密码错误"), 400)) << kept;
    QTest::newRow("fastLogin: token stored") << "fastLogin" << "/user/fastLogin"
                                             << StubReply::envelope(200, QStringLiteral("ok"), token) << none << fresh;
    QTest::newRow("register: token stored") << "registerWithPhone" << "/user/register"
                                            << StubReply::envelope(200, QStringLiteral("ok"), token) << none << fresh;
    QTest::newRow("register: 403 refused") << "registerWithPhone" << "/user/register"
                                           << StubReply::envelope(403, QStringLiteral("验证码错误"))
                                           << std::optional<Failure>(BusinessFailure(QStringLiteral("验证码错误"), 403))
                                           << kept;
    QTest::newRow("registerByEmail: token stored")
        << "registerByEmail" << "/user/registerByEmail" << StubReply::envelope(200, QStringLiteral("ok"), token)
        << none << fresh;
    QTest::newRow("refreshToken: token stored") << "refreshToken" << "/user/refresh-token"
                                                << StubReply::envelope(200, QStringLiteral("ok"), token) << none << fresh;
    QTest::newRow("refreshToken: no data fails, token kept")
        << "refreshToken" << "/user/refresh-token" << StubReply::envelope(200, QStringLiteral("ok"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("ok"), 200)) << kept;
    QTest::newRow("sendCaptcha: refused") << "sendCaptcha" << "/user/send-sms-code"
                                          << StubReply::envelope(429, QStringLiteral("请求过于频繁"))
                                          << std::optional<Failure>(BusinessFailure(QStringLiteral("请求过于频繁"), 429))
                                          << kept;
    QTest::newRow("setPassword: data ignored") << "setPassword" << "/user/set-password"
                                               << StubReply::envelope(200, QStringLiteral("ok"), QJsonArray{1, 2})
                                               << none << kept;
}

void AuthRepositoryTest::answers()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(StubReply, reply);
    QFETCH(std::optional<Failure>, failure);
    QFETCH(std::optional<QString>, storedToken);

    StorageUtils::saveToken(QStringLiteral("old.token.kept"));
    m_stub.route(path, reply);
    AuthRepositoryImpl repository;
    const std::optional<Failure> actual = run(repository, operation);
    if (failure) {
        QVERIFY(actual);
        QCOMPARE(*actual, *failure);
    } else {
        QVERIFY2(!actual, actual ? qPrintable(actual->message()) : "");
    }
    QCOMPARE(StorageUtils::getToken(), storedToken);
}

void AuthRepositoryTest::checkUserExist_data()
{
    QTest::addColumn<StubReply>("reply");
    QTest::addColumn<bool>("exists");
    QTest::newRow("true") << StubReply::envelope(200, QStringLiteral("ok"), true) << true;
    QTest::newRow("false") << StubReply::envelope(200, QStringLiteral("ok"), false) << false;
    QTest::newRow("no data counts as false") << StubReply::json(200, QJsonObject{{"code", 200}, {"msg", "ok"}})
                                             << false;
}

void AuthRepositoryTest::checkUserExist()
{
    QFETCH(StubReply, reply);
    QFETCH(bool, exists);
    m_stub.route(QStringLiteral("/user/check-exist"), reply);
    AuthRepositoryImpl repository;
    const Result<bool> result = await(repository.checkUserExist(QStringLiteral("13800138000")));
    BRINDLOW_VERIFY_OK(result);
    QCOMPARE(result.value(), exists);
    QCOMPARE(m_stub.requests().first().method, QByteArray("GET"));
    QCOMPARE(m_stub.requests().first().rawQuery, QByteArray("phone=13800138000"));
}

void AuthRepositoryTest::checkTokenValid()
{
    AuthRepositoryImpl repository;
    Result<bool> result = await(repository.checkTokenValid());
    BRINDLOW_VERIFY_OK(result);
    QCOMPARE(result.value(), false);
    StorageUtils::saveToken(QString());
    QCOMPARE(await(repository.checkTokenValid()).value(), false);
    StorageUtils::saveToken(QStringLiteral("a.b.c"));
    QCOMPARE(await(repository.checkTokenValid()).value(), true);
    QCOMPARE(m_stub.requestCount(), 0);
}

void AuthRepositoryTest::getUserInfo_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<Failure>>("failure");
    QTest::addColumn<QString>("consoleLine");

    QTest::newRow("no token: 401") << std::optional<QString>()
                                   << std::optional<Failure>(BusinessFailure(QStringLiteral("请先登录"), 401))
                                   << "not fund token!";
    QTest::newRow("payload without gold: no code")
        << std::optional<QString>(tokenWithPayload(R"({"id":1,"userName":"a","points":0,"sub":"s","iat":1,"exp":2})"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("无法从登录凭证读取用户信息")))
        << "jwt 解析User失败: ";
    QTest::newRow("unreadable token: no code")
        << std::optional<QString>(QStringLiteral("only.two"))
        << std::optional<Failure>(BusinessFailure(QStringLiteral("无法从登录凭证读取用户信息"))) << "加载 token 失败";
    QTest::newRow("readable") << std::optional<QString>(tokenWithPayload(userPayload())) << std::optional<Failure>()
                              << "payload = {";
}

void AuthRepositoryTest::getUserInfo()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<Failure>, failure);
    QFETCH(QString, consoleLine);

    if (token)
        StorageUtils::saveToken(*token);
    AuthRepositoryImpl repository;
    Console console;
    const Result<User> result = await(repository.getUserInfo());
    if (failure) {
        BRINDLOW_COMPARE_FAILURE(result, *failure);
    } else {
        BRINDLOW_VERIFY_OK(result);
        QCOMPARE(result.value().id, 7);
        QCOMPARE(result.value().phone, std::optional<QString>(QStringLiteral("13800138000")));
    }
    QVERIFY2(console.contains(consoleLine), qPrintable(console.lines().join('\n')));
    QCOMPARE(m_stub.requestCount(), 0);
}

void AuthRepositoryTest::logout_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<QString>>("lastAccount");

    const auto before = std::optional<QString>(QStringLiteral("old@mail.cn"));
    QTest::newRow("phone claim becomes the last account")
        << std::optional<QString>(tokenWithPayload(userPayload(QStringLiteral("13900001111"))))
        << std::optional<QString>(QStringLiteral("13900001111"));
    QTest::newRow("no phone claim: last account unchanged")
        << std::optional<QString>(tokenWithPayload(userPayload(QString()))) << before;
    QTest::newRow("empty phone claim: last account unchanged")
        << std::optional<QString>(tokenWithPayload(
               R"({"id":1,"userName":"a","phone":"","gold":0,"points":0,"sub":"s","iat":1,"exp":2})"))
        << before;
    QTest::newRow("unreadable token: still cleared") << std::optional<QString>(QStringLiteral("x.y.z")) << before;
    QTest::newRow("no token") << std::optional<QString>() << before;
}

void AuthRepositoryTest::logout()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<QString>, lastAccount);

    StorageUtils::saveLastAccount(QStringLiteral("old@mail.cn"));
    if (token)
        StorageUtils::saveToken(*token);
    AuthRepositoryImpl repository;
    BRINDLOW_VERIFY_OK(await(repository.logout()));
    QCOMPARE(StorageUtils::getToken(), std::nullopt);
    QCOMPARE(StorageUtils::getLastAccount(), lastAccount);
    QCOMPARE(m_stub.requestCount(), 0);
}

void AuthRepositoryTest::parsePayload_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<std::optional<QJsonObject>>("payload");
    QTest::addColumn<QString>("consoleLine");  // empty: nothing written

    const auto none = std::optional<QJsonObject>();
    // "eyJhIjoxfQ" is {"a":1} without padding: length 10, two "=" needed.
    QTest::newRow("middle part of length 10 is padded")
        << QStringLiteral("h.eyJhIjoxfQ.s") << std::optional<QJsonObject>(object(R"({"a":1})")) << QString();
    QTest::newRow("base64url alphabet") << tokenWithPayload(R"({"k":"??>>"})")
                                        << std::optional<QJsonObject>(object(R"({"k":"??>>"})")) << QString();
    QTest::newRow("empty token") << QString() << none << QStringLiteral("JWT解析失败：token为空");
    QTest::newRow("two parts, silent") << QStringLiteral("a.b") << none << QString();
    QTest::newRow("bad base64") << QStringLiteral("h.@@@@.s") << none << QStringLiteral("JWT解析失败（格式错误）：");
    QTest::newRow("bad UTF-8") << QStringLiteral("h.") + QString::fromLatin1(QByteArray("\xff\xfe").toBase64()) + ".s"
                               << none << QStringLiteral("JWT解析失败（格式错误）：");
    QTest::newRow("not JSON") << tokenWithPayload("nope") << none << QStringLiteral("JWT解析失败（格式错误）：");
    QTest::newRow("JSON array") << tokenWithPayload("[1]") << none << QStringLiteral("JWT解析失败: ");
}

void AuthRepositoryTest::parsePayload()
{
    QFETCH(QString, token);
    QFETCH(std::optional<QJsonObject>, payload);
    QFETCH(QString, consoleLine);
    Console console;
    QCOMPARE(JwtUtils::parsePayload(token), payload);
    if (consoleLine.isEmpty())
        QCOMPARE(console.lines(), QStringList());
    else
        QVERIFY2(console.contains(consoleLine), qPrintable(console.lines().join('\n')));
}

void AuthRepositoryTest::parseUser_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("readable");

    QTest::newRow("complete") << userPayload() << true;
    QTest::newRow("phone optional") << userPayload(QString()) << true;
    QTest::newRow("phone null") << QByteArray(R"({"id":1,"userName":"a","phone":null,"gold":0,"points":0,)"
                                              R"("sub":"s","iat":1,"exp":2})")
                                << true;
    QTest::newRow("fractional exp") << QByteArray(R"({"id":1,"userName":"a","gold":0,"points":0,"sub":"s",)"
                                                  R"("iat":1,"exp":2.5})")
                                    << false;
    QTest::newRow("id as text") << QByteArray(R"({"id":"1","userName":"a","gold":0,"points":0,"sub":"s",)"
                                              R"("iat":1,"exp":2})")
                                << false;
    QTest::newRow("no sub") << QByteArray(R"({"id":1,"userName":"a","gold":0,"points":0,"iat":1,"exp":2})") << false;
    QTest::newRow("no userName") << QByteArray(R"({"id":1,"gold":0,"points":0,"sub":"s","iat":1,"exp":2})") << false;
    QTest::newRow("phone a number") << QByteArray(R"({"id":1,"userName":"a","phone":138,"gold":0,"points":0,)"
                                                  R"("sub":"s","iat":1,"exp":2})")
                                    << false;
}

void AuthRepositoryTest::parseUser()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, readable);
    Console console;
    const std::optional<User> user = JwtUtils::parseUserFromToken(tokenWithPayload(payload));
    QCOMPARE(user.has_value(), readable);
    QVERIFY(console.contains(QStringLiteral("payload = ")));
    QCOMPARE(console.contains(QStringLiteral("jwt 解析User失败: ")), !readable);
}

void AuthRepositoryTest::userEquality()
{
    const auto a = JwtUtils::parseUserFromToken(tokenWithPayload(userPayload()));
    const auto b = JwtUtils::parseUserFromToken(tokenWithPayload(userPayload()));
    const auto c = JwtUtils::parseUserFromToken(tokenWithPayload(userPayload(QStringLiteral("13800138000"), 8)));
    QVERIFY(a && b && c);
    QCOMPARE(*a, *b);
    QVERIFY(!(*a == *c));
    QCOMPARE(a->userName, QStringLiteral("用户8000"));
    QCOMPARE(a->gold, 5);
    QCOMPARE(a->points, 12);
    QCOMPARE(a->iat, 1750000000);
    QCOMPARE(a->exp, 1750604800);
    QCOMPARE(a->sub, QStringLiteral("13800138000"));
}

QTEST_GUILESS_MAIN(AuthRepositoryTest)
#include "tst_auth_repository.moc"
