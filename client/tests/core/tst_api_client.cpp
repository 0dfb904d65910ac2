/*
 * Exercises the shared API client against a local HTTP stub: how statuses and bodies map to
 * failures and retries, the token header, timeouts, query encoding and masked logging. It also
 * covers the ordered JSON body writer and the unlogged plain request path. Storage is rooted in a
 * temporary directory once per run, and each test gets a fresh stub that the base URL and timeouts
 * point at. Requests are driven to completion synchronously, and run turns a thrown TransportError
 * into the failure result repositories receive.
 */
#include "core/error/ErrorHandler.h"
#include "core/error/Result.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConfig.h"
#include "core/network/BaseResponse.h"
#include "core/network/OrderedJsonObject.h"
#include "core/network/PlainRequest.h"
#include "core/utils/StorageUtils.h"
#include "support/Await.h"
#include "support/HttpStub.h"
#include "support/LogCapture.h"
#include "support/ResultTest.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Registered so these types can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<StubReply>)
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(std::optional<Failure>)

namespace {
// Runs a request of the shared client to its end, the way repositories see it.
Result<ApiResponse> run(QCoro::Task<ApiResponse> task)
{
    try {
        // Transport errors escape the task as exceptions; catching them here yields the Result
        // form that the comparisons expect.
        return TestAwait::waitFor(std::move(task));
    } catch (const TransportError &error) {
        return ErrorHandler::handleTransportError(error);
    }
}

// Builds a QJsonObject from pairs in place; a repeated key keeps the last value, because insert
// replaces it.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto &[k, v] : pairs)
        o.insert(k, v);
    return o;
}
}  // namespace

class ApiClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void answersAndRetries_data();
    void answersAndRetries();
    void retryReadsTheTokenAgain();
    void redirectRangeAnswerWithoutBodyIsUnreadable();
    void tokenHeader_data();
    void tokenHeader();
    void silentServerTimesOut();
    void unreachablePortIsAConnectionFailure();
    void queryIsOrderedEncodedAndDropsAbsentValues();
    void logLinesMaskCredentials();
    void logLinesOfErrors();
    void orderedObjectWritesValuesAsQtDoes_data();
    void orderedObjectWritesValuesAsQtDoes();
    void orderedObjectKeepsFirstPlaceOfAKey();
    void orderedBodyIsSentResentAndLoggedInOrder();
    void plainRequests();
    void plainRequestWithoutServerRaises();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<HttpStub> m_stub;
};

void ApiClientTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Storage is redirected and initialised once, before any test saves or clears a token.
    StorageUtils::setRootForTesting(m_dir.path());
    TestAwait::waitFor(StorageUtils::init());
}

void ApiClientTest::init()
{
    // A new stub per test keeps routes, queued replies and recorded requests from carrying over
    // between tests.
    m_stub = std::make_unique<HttpStub>();
    QVERIFY(m_stub->start());
    ApiConfig::setBaseUrlForTesting(m_stub->baseUrl());
    // Restores both timeouts each time, since silentServerTimesOut lowers one of them.
    ApiConfig::setTimeoutsForTesting(15s, 15s);
    // Tests that store no token must send no Authorization header, so every test begins without
    // one.
    StorageUtils::clearToken();
    LogInterceptor::setSink([](const QString &) {});  // keep the test output readable
}

void ApiClientTest::cleanup()
{
    // Restores the default log sink, then destroys the stub and with it its server.
    LogInterceptor::setSink({});
    m_stub.reset();
}

void ApiClientTest::answersAndRetries_data()
{
    // Each row gives the replies in the order they are served, the number of requests expected to
    // reach the stub, and the expected failure, or none for success.
    QTest::addColumn<QList<StubReply>>("replies");
    QTest::addColumn<int>("requestsSent");
    QTest::addColumn<std::optional<Failure>>("failure");

    // The generic text expected whenever the server's reply carries no usable message.
    const QString serverText = QStringLiteral("服务器返回异常");
    const auto ok = StubReply::envelope(200, QStringLiteral("ok"), QStringLiteral("done"));
    const auto none = std::optional<Failure>();

    QTest::newRow("200") << QList<StubReply>{ok} << 1 << none;
    // An empty 403 is retried once, and the caller sees only the second answer.
    QTest::newRow("403 empty, then 200: only the success is seen")
        << QList<StubReply>{StubReply::empty(403), ok} << 2 << none;
    // A 403 that carries a message is final: the queued 200 is never requested.
    QTest::newRow("403 with msg: not retried")
        << QList<StubReply>{StubReply::json(403, object({{"code", 403}, {"msg", QStringLiteral("无权访问")}})), ok} << 1
        << std::optional<Failure>(BusinessFailure(QStringLiteral("无权访问"), 403));
    // The retry happens only once; after two empty 403s the failure reported is the first one,
    // with the generic text.
    QTest::newRow("403 empty twice: sent twice, first error reported")
        << QList<StubReply>{StubReply::empty(403), StubReply::empty(403), ok} << 2
        << std::optional<Failure>(BusinessFailure(serverText, 403));
    // Even when the retry returns a 500 with its own message, the failure reported is the first
    // attempt's 403.
    QTest::newRow("403 empty, then 500 with msg: first error reported")
        << QList<StubReply>{StubReply::empty(403), StubReply::json(500, object({{"msg", QStringLiteral("崩了")}}))} << 2
        << std::optional<Failure>(BusinessFailure(serverText, 403));
    // Without a message, a 500 becomes a server failure with the generic text and no retry.
    QTest::newRow("500 without msg") << QList<StubReply>{StubReply::json(500, object({{"code", 500}})), ok} << 1
                                     << std::optional<Failure>(ServerFailure(serverText, 500));
    QTest::newRow("502 html page") << QList<StubReply>{StubReply::raw(502, "<html><body>Bad Gateway</body></html>", "text/html")}
                                   << 1 << std::optional<Failure>(ServerFailure(serverText, 502));
    // A 401 is not retried; its message becomes a business failure.
    QTest::newRow("401") << QList<StubReply>{StubReply::json(401, object({{"code", 401}, {"msg", QStringLiteral("请先登录")}}))}
                         << 1 << std::optional<Failure>(BusinessFailure(QStringLiteral("请先登录"), 401));
    QTest::newRow("401 empty") << QList<StubReply>{StubReply::empty(401)} << 1
                               << std::optional<Failure>(BusinessFailure(serverText, 401));
    // -1 marks the count as unchecked, because Qt's own resend makes the number of arrivals differ
    // from the client's attempts.
    QTest::newRow("closed without answer") << QList<StubReply>{StubReply::close(), StubReply::close(), StubReply::close()}
                                           << -1 << std::optional<Failure>(NetworkFailure(QStringLiteral("网络连接失败，请检查WiFi/网线")));
}

void ApiClientTest::answersAndRetries()
{
    QFETCH(QList<StubReply>, replies);
    QFETCH(int, requestsSent);
    QFETCH(std::optional<Failure>, failure);

    // The route serves the listed replies in order to successive requests on that path.
    m_stub->route(QStringLiteral("/account/list"), replies);
    const auto result = run(ApiClient::instance().post(QStringLiteral("/account/list"), object({{"userId", 1}})));
    if (failure) {
        BRINDLOW_COMPARE_FAILURE(result, *failure);
    } else {
        BRINDLOW_VERIFY_OK(result);
        QCOMPARE(result.value().status, std::optional<int>(200));
        QCOMPARE(result.value().body->toObject().value("data").toString(), QStringLiteral("done"));
    }
    // Qt itself resends once on a connection closed before any answer; count only where it is ours.
    if (requestsSent >= 0)
        QCOMPARE(m_stub->requestCount(), requestsSent);
    // Every attempt, retries included, must carry the same JSON body.
    for (const RecordedRequest &request : m_stub->requests())
        QCOMPARE(request.json(), QJsonValue(object({{"userId", 1}})));
}

void ApiClientTest::retryReadsTheTokenAgain()
{
    // The token must be read again for each attempt, not captured when the request is first built.
    StorageUtils::saveToken(QStringLiteral("old.token.x"));
    // The token is cleared (a logout elsewhere) while the first attempt is answered.
    connect(m_stub.get(), &HttpStub::requestReceived, this, [](int index) {
        // Index 0 is the first arrival, so the token disappears after the first request has
        // already been sent with it.
        if (index == 0)
            StorageUtils::clearToken();
    });
    m_stub->enqueue(StubReply::empty(403));
    m_stub->enqueue(StubReply::envelope(200, "ok"));
    BRINDLOW_VERIFY_OK(run(ApiClient::instance().get(QStringLiteral("/account/list"))));
    QCOMPARE(m_stub->requestCount(), 2);
    QCOMPARE(m_stub->requests().at(0).header("Authorization"), QByteArray("Bearer old.token.x"));
    // The retry therefore goes out without any Authorization header.
    QVERIFY(!m_stub->requests().at(1).hasHeader("Authorization"));
}

void ApiClientTest::redirectRangeAnswerWithoutBodyIsUnreadable()
{
    // Both ends of the 3xx range: the transport reports success with the status, but reading the
    // empty body as an envelope throws FormatException.
    for (int status : {300, 399}) {
        m_stub->enqueue(StubReply::empty(status));
        const auto result = run(ApiClient::instance().get(QStringLiteral("/app/version")));
        BRINDLOW_VERIFY_OK(result);
        QCOMPARE(result.value().status, std::optional<int>(status));
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 BaseResponse<QString>::fromResponse(result.value(), [](const QJsonValue &v) { return v.toString(); }));
    }
}

void ApiClientTest::tokenHeader_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("none stored") << std::optional<QString>() << QByteArray();
    // An empty stored token sends no header, the same as no token at all.
    QTest::newRow("empty stored") << std::optional<QString>(QString()) << QByteArray();
    QTest::newRow("stored") << std::optional<QString>(QStringLiteral("a.b.c")) << QByteArray("Bearer a.b.c");
}

void ApiClientTest::tokenHeader()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(QByteArray, authorization);
    if (token)
        StorageUtils::saveToken(*token);

    m_stub->enqueue(StubReply::envelope(200, "ok"));
    BRINDLOW_VERIFY_OK(run(ApiClient::instance().get(QStringLiteral("/app/version"))));
    const RecordedRequest sent = m_stub->requests().value(0);
    // Header presence must match whether an Authorization value is expected at all.
    QCOMPARE(sent.hasHeader("Authorization"), !authorization.isEmpty());
    QCOMPARE(sent.header("Authorization"), authorization);
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    // fullPath includes the base URL's path prefix in front of the request path, unlike the path
    // field checked in the query test.
    QCOMPARE(sent.fullPath, QStringLiteral("/api-trade/app/version"));
}

void ApiClientTest::silentServerTimesOut()
{
    // With the timeouts at 15 s and 50 ms and a stub that never answers, the request fails with
    // the timeout text and is sent only once.
    ApiConfig::setTimeoutsForTesting(15s, 50ms);
    m_stub->enqueue(StubReply::noAnswer());
    const auto result = run(ApiClient::instance().get(QStringLiteral("/dashboard/positions")));
    BRINDLOW_COMPARE_FAILURE(result, NetworkFailure(QStringLiteral("请求超时，请重试")));
    QCOMPARE(m_stub->requestCount(), 1);

    // An answer that starts, then stalls, is cut off the same way.
    StubReply slow = StubReply::envelope(200, "ok").after(2s);
    m_stub->enqueue(slow);
    BRINDLOW_COMPARE_FAILURE(run(ApiClient::instance().get(QStringLiteral("/dashboard/positions"))),
                             NetworkFailure(QStringLiteral("请求超时，请重试")));
}

void ApiClientTest::unreachablePortIsAConnectionFailure()
{
    // Binding port 0 picks a free port, and closing it right away leaves nothing listening there,
    // so a connection attempt is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ApiConfig::setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:%1/api-trade").arg(port));
    BRINDLOW_COMPARE_FAILURE(run(ApiClient::instance().get(QStringLiteral("/app/version"))),
                             NetworkFailure(QStringLiteral("网络连接失败，请检查WiFi/网线")));
}

void ApiClientTest::queryIsOrderedEncodedAndDropsAbsentValues()
{
    m_stub->enqueue(StubReply::envelope(200, "ok"));
    // The absent value must be dropped, the remaining pairs must keep their order, and reserved
    // characters must survive encoding.
    const QueryParams query{{QStringLiteral("stockStr"), QStringLiteral("平安 a+b&c=d/%")},
                            {QStringLiteral("email"), std::nullopt},
                            {QStringLiteral("accountId"), QStringLiteral("7")}};
    BRINDLOW_VERIFY_OK(run(ApiClient::instance().get(QStringLiteral("/stock/base/search"), query)));
    const RecordedRequest sent = m_stub->requests().value(0);
    QCOMPARE(sent.path, QStringLiteral("/stock/base/search"));
    QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{"stockStr", QStringLiteral("平安 a+b&c=d/%")}, {"accountId", "7"}}));
    // Plus, ampersand and equals must be percent-encoded, or the server would read them as a space
    // or as separators.
    QVERIFY2(sent.rawQuery.contains("a%2Bb%26c%3Dd"), sent.rawQuery.constData());
}

void ApiClientTest::logLinesMaskCredentials()
{
    // A stored token makes an Authorization header appear in the log, so that header's masking can
    // be checked too.
    StorageUtils::saveToken(QStringLiteral("secret.token.value"));
    LogCapture log;
    m_stub->route(QStringLiteral("/user/login"), StubReply::envelope(200, "ok", QStringLiteral("issued.jwt.token")));
    m_stub->route(QStringLiteral("/user/change-password"), StubReply::envelope(200, "ok", QStringLiteral("kept")));

    BRINDLOW_VERIFY_OK(run(ApiClient::instance().post(
        QStringLiteral("/user/login"), object({{"account", "13800000000"}, {"password", "pw-one"}}))));
    BRINDLOW_VERIFY_OK(run(ApiClient::instance().post(
        QStringLiteral("/user/change-password"),
        object({{"code", "1234"}, {"newPassword", "pw-two"}, {"confirmPassword", "pw-three"}}))));

    const QString text = log.text();
    // None of the stored token, passwords, verification code or issued token may appear anywhere
    // in the log.
    for (const char *secret : {"secret.token.value", "pw-one", "pw-two", "pw-three", "issued.jwt.token", "1234"})
        QVERIFY2(!text.contains(QLatin1String(secret)), secret);
    const QStringList &lines = log.lines();
    // The first request yields a fixed block: opening marker, URL, method, headers, body, then the
    // response marker, status and data.
    QCOMPARE(lines.value(0), QStringLiteral("=== 请求开始 ==="));
    QCOMPARE(lines.value(1), QStringLiteral("URL: ") + m_stub->baseUrl() + QStringLiteral("/user/login"));
    QCOMPARE(lines.value(2), QStringLiteral("Method: POST"));
    QVERIFY(lines.value(3).startsWith(QStringLiteral("Headers: ")));
    QVERIFY(lines.value(3).contains(QStringLiteral("Authorization: ******")));
    QVERIFY(lines.value(4).startsWith(QStringLiteral("Body: ")));
    QVERIFY(lines.value(4).contains(QStringLiteral("13800000000")));  // only credentials are hidden
    QCOMPARE(lines.value(5), QStringLiteral("=== 响应开始 ==="));
    QCOMPARE(lines.value(6), QStringLiteral("Status Code: 200"));
    QVERIFY(lines.value(7).startsWith(QStringLiteral("Data: ")));
    // A call that issues no token keeps its data readable.
    QVERIFY(text.contains(QStringLiteral("\"data\":\"kept\"")));
}

void ApiClientTest::logLinesOfErrors()
{
    LogCapture log;
    m_stub->enqueue(StubReply::json(500, object({{"msg", QStringLiteral("内部错误")}})));
    // A 500 with a message must fail and write an error block after the request lines, so its
    // start index is above 0.
    QVERIFY(!run(ApiClient::instance().get(QStringLiteral("/app/version"))).isOk());
    const QStringList &lines = log.lines();
    const qsizetype start = lines.indexOf(QStringLiteral("=== 错误开始 ==="));
    QVERIFY(start > 0);
    QCOMPARE(lines.value(start + 1), QStringLiteral("Error Type: badResponse"));
    QVERIFY(lines.value(start + 2).startsWith(QStringLiteral("Error Msg: ")));
    QVERIFY(lines.value(start + 3).startsWith(QStringLiteral("Response Data: ")));
    QVERIFY(lines.value(start + 3).contains(QStringLiteral("内部错误")));
    // A GET carries no body line.
    QVERIFY(!lines.mid(0, start).join('\n').contains(QStringLiteral("Body: ")));
}

void ApiClientTest::orderedObjectWritesValuesAsQtDoes_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("text with quote, backslash, newline and CJK")
        << QJsonValue(QStringLiteral("老\"王\\\n")) << QByteArray("\"老\\\"王\\\\\\n\"");
    QTest::newRow("control character") << QJsonValue(QStringLiteral("a\u0001b")) << QByteArray(R"("a\u0001b")");
    // 2^53 + 1 cannot be held exactly by a double, so it must be written from the integer.
    QTest::newRow("integer beyond 2^53 stays exact") << QJsonValue(qint64(9007199254740993LL))
                                                     << QByteArray("9007199254740993");
    QTest::newRow("negative integer") << QJsonValue(-3) << QByteArray("-3");
    // A whole double is written without a fractional part, as Qt writes it.
    QTest::newRow("whole double") << QJsonValue(5000.0) << QByteArray("5000");
    QTest::newRow("fraction") << QJsonValue(5000.4) << QByteArray("5000.4");
    QTest::newRow("true") << QJsonValue(true) << QByteArray("true");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QByteArray("null");
    QTest::newRow("array") << QJsonValue(QJsonArray{1, QStringLiteral("x"), QJsonValue::Null})
                           << QByteArray(R"([1,"x",null])");
    // A nested value is a plain QJsonObject, so only the top level keeps insertion order.
    QTest::newRow("nested object keeps Qt's sorted keys") << QJsonValue(object({{"b", 1}, {"a", 2}}))
                                                          << QByteArray(R"({"a":2,"b":1})");
}

void ApiClientTest::orderedObjectWritesValuesAsQtDoes()
{
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, written);

    // Two members share the value, the second under a key that needs escaping; the output keeps
    // insertion order, z first.
    const OrderedJsonObject ordered{{QStringLiteral("z"), value}, {QStringLiteral("引\"号"), value}};
    QCOMPARE(ordered.toJson(), "{\"z\":" + written + ",\"引\\\"号\":" + written + '}');
    // The same bytes as Qt writes the value inside an object of its own.
    const QByteArray qtWritten = QJsonDocument(object({{"z", value}})).toJson(QJsonDocument::Compact);
    QCOMPARE(qtWritten, "{\"z\":" + written + '}');
    // And they read back as the same members.
    QCOMPARE(QJsonDocument::fromJson(ordered.toJson()).object(), ordered.toObject());
}

void ApiClientTest::orderedObjectKeepsFirstPlaceOfAKey()
{
    OrderedJsonObject ordered{{QStringLiteral("status"), 1}, {QStringLiteral("accountName"), QStringLiteral("A")}};
    // Inserting an existing key replaces its value but keeps its first position.
    ordered.insert(QStringLiteral("status"), 0);
    ordered.insert(QStringLiteral("remark"), QJsonValue(QJsonValue::Undefined));  // nothing to write: not added
    QCOMPARE(ordered.toJson(), QByteArray(R"({"status":0,"accountName":"A"})"));
    ordered.insert(QStringLiteral("status"), QJsonValue(QJsonValue::Undefined));  // removes, as QJsonObject does
    QCOMPARE(ordered.keys(), QStringList{QStringLiteral("accountName")});
    // An object with no members writes as an empty pair of braces.
    QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
}

void ApiClientTest::orderedBodyIsSentResentAndLoggedInOrder()
{
    LogCapture log;
    // An empty 403 first forces one retry, so the body is sent twice.
    m_stub->route(QStringLiteral("/user/fastLogin"),
                  QList<StubReply>{StubReply::empty(403), StubReply::envelope(200, "ok", QStringLiteral("issued.jwt"))});
    const OrderedJsonObject body{{QStringLiteral("phone"), QStringLiteral("13800000000")},
                                 {QStringLiteral("password"), QStringLiteral("pw-one")},
                                 {QStringLiteral("code"), QStringLiteral("1234")},
                                 {QStringLiteral("confirmPassword"), QStringLiteral("pw-two")}};
    BRINDLOW_VERIFY_OK(run(ApiClient::instance().post(QStringLiteral("/user/fastLogin"), body)));

    // The retry sends the very same bytes.
    QCOMPARE(m_stub->requestCount(), 2);
    // The expected bytes follow construction order, not the alphabetical order a QJsonObject would
    // impose.
    const QByteArray sent(R"({"phone":"13800000000","password":"pw-one","code":"1234","confirmPassword":"pw-two"})");
    for (const RecordedRequest &request : m_stub->requests())
        QCOMPARE(request.body, sent);

    const QStringList bodyLines = log.lines().filter(QRegularExpression(QStringLiteral("^Body: ")));
    // The phone number stays readable while the password, code and confirmation are masked, once
    // per attempt.
    const QString logged(R"(Body: {"phone":"13800000000","password":"******","code":"******","confirmPassword":"******"})");
    QCOMPARE(bodyLines, QStringList({logged, logged}));
    for (const char *secret : {"pw-one", "pw-two", "1234", "issued.jwt"})
        QVERIFY2(!log.text().contains(QLatin1String(secret)), secret);
}

void ApiClientTest::plainRequests()
{
    StorageUtils::saveToken(QStringLiteral("plain.token.x"));
    LogCapture log;
    // Three replies are queued, and the three plain requests below consume them in order.
    m_stub->enqueue(StubReply::envelope(200, "ok", 42));
    m_stub->enqueue(StubReply::envelope(500, QStringLiteral("余额不足")));
    m_stub->enqueue(StubReply::raw(500, "oops"));

    const PlainResponse first = TestAwait::waitFor(PlainRequest::get(
        QStringLiteral("/stock/trade/calculateFee"), {{"accountId", "3"}, {"tradeAmount", "1000"}, {"tradeType", "1"}}));
    QVERIFY(first.isEnvelopeSuccess());
    QCOMPARE(first.data().toInt(), 42);
    const RecordedRequest sent = m_stub->requests().value(0);
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer plain.token.x"));
    // Plain requests send a Content-Type without the charset parameter that the shared client
    // adds.
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    // Query pairs are written in the given order without reordering.
    QCOMPARE(sent.rawQuery, QByteArray("accountId=3&tradeAmount=1000&tradeType=1"));

    const PlainResponse refused = TestAwait::waitFor(PlainRequest::post(QStringLiteral("/stock/trade/buyOrSell"), object({{"a", 1}})));
    QVERIFY(!refused.isEnvelopeSuccess());
    // The first argument of envelope is the body's code: this reply arrives with HTTP status 200,
    // yet isEnvelopeSuccess is false and msg carries the text.
    QCOMPARE(refused.status, std::optional<int>(200));
    QCOMPARE(refused.msg(), QStringLiteral("余额不足"));
    QCOMPARE(m_stub->requests().value(1).json(), QJsonValue(object({{"a", 1}})));

    const PlainResponse broken = TestAwait::waitFor(PlainRequest::get(QStringLiteral("/x")));
    // A plain request returns an HTTP 500 instead of throwing, with the raw body kept and no
    // parsed JSON.
    QCOMPARE(broken.status, std::optional<int>(500));
    QCOMPARE(broken.body, QByteArray("oops"));
    QVERIFY(!broken.json);

    QVERIFY2(log.lines().isEmpty(), "plain requests are not logged");
    // Confirms that every queued reply was used and that none of the plain requests was retried.
    QCOMPARE(m_stub->requestCount(), 3);
}

void ApiClientTest::plainRequestWithoutServerRaises()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ApiConfig::setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:%1/api-trade").arg(port));
    // Unlike the shared client wrapped by run, a plain request surfaces an unreachable server as a
    // thrown TransportError of the ConnectionError kind.
    try {
        TestAwait::waitFor(PlainRequest::get(QStringLiteral("/app/version")));
        QFAIL("no error raised");
    } catch (const TransportError &error) {
        QCOMPARE(error.kind(), TransportErrorKind::ConnectionError);
    }
}

// The tests need an event loop but no widgets, so a GUI-less application drives them.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
