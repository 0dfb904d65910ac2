#include "core/error/ErrorHandler.h"
#include "core/error/Result.h"
#include "core/network/BaseResponse.h"
#include "support/ResultTest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QJsonValue>)
Q_DECLARE_METATYPE(TransportErrorKind)
Q_DECLARE_METATYPE(ReplyEnd)

class FailureMappingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failuresKeepKindWhenCopied();
    void transportErrors_data();
    void transportErrors();
    void replyErrorsSortIntoKinds_data();
    void replyErrorsSortIntoKinds();
    void envelopeReading_data();
    void envelopeReading();
    void envelopeDataConverterRunsOnlyOnPresentData();
    void resultHoldsValueOrFailure();
};

void FailureMappingTest::failuresKeepKindWhenCopied()
{
    const Failure sliced = BusinessFailure(QStringLiteral("x"), 401);
    QCOMPARE(sliced.kind(), Failure::Kind::Business);
    QCOMPARE(sliced.code(), std::optional<int>(401));
    // Equal message and code but another kind are different failures.
    QVERIFY(Failure(ServerFailure(QStringLiteral("x"), 401)) != sliced);
    QVERIFY(Failure(BusinessFailure(QStringLiteral("x"), 401)) == sliced);
    QVERIFY(Failure(BusinessFailure(QStringLiteral("x"))) != sliced);

    try {
        throw StorageFailure(QStringLiteral("Token获取失败"));
    } catch (const Failure &caught) {
        QCOMPARE(caught.kind(), Failure::Kind::Storage);
        QCOMPARE(caught.message(), QStringLiteral("Token获取失败"));
        QCOMPARE(caught.code(), std::nullopt);
    }
}

void FailureMappingTest::transportErrors_data()
{
    QTest::addColumn<TransportErrorKind>("kind");
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<std::optional<QJsonValue>>("body");
    QTest::addColumn<Failure>("expected");

    const QString timeout = QStringLiteral("请求超时，请重试");
    const QString unknown = QStringLiteral("未知错误，请联系技术支持");
    const QString server = QStringLiteral("服务器返回异常");
    const std::optional<int> none;
    const std::optional<QJsonValue> noBody;
    const QJsonObject withMsg{{QStringLiteral("code"), 403}, {QStringLiteral("msg"), QStringLiteral("无权操作")}};

    QTest::newRow("connect timeout") << TransportErrorKind::ConnectionTimeout << none << noBody << Failure(NetworkFailure(timeout));
    QTest::newRow("send timeout") << TransportErrorKind::SendTimeout << none << noBody << Failure(NetworkFailure(timeout));
    QTest::newRow("receive timeout") << TransportErrorKind::ReceiveTimeout << none << noBody << Failure(NetworkFailure(timeout));
    QTest::newRow("bad certificate") << TransportErrorKind::BadCertificate << none << noBody << Failure(ServerFailure(unknown));
    QTest::newRow("cancelled") << TransportErrorKind::Cancelled << none << noBody << Failure(ServerFailure(unknown));
    QTest::newRow("unknown") << TransportErrorKind::Unknown << none << noBody << Failure(ServerFailure(unknown));
    QTest::newRow("connection error") << TransportErrorKind::ConnectionError << none << noBody
                                      << Failure(NetworkFailure(QStringLiteral("网络连接失败，请检查WiFi/网线")));
    QTest::newRow("403 with msg") << TransportErrorKind::BadResponse << std::optional<int>(403)
                                  << std::optional<QJsonValue>(withMsg)
                                  << Failure(BusinessFailure(QStringLiteral("无权操作"), 403));
    QTest::newRow("401 empty") << TransportErrorKind::BadResponse << std::optional<int>(401) << noBody
                               << Failure(BusinessFailure(server, 401));
    QTest::newRow("499 edge") << TransportErrorKind::BadResponse << std::optional<int>(499) << noBody
                              << Failure(BusinessFailure(server, 499));
    QTest::newRow("500 without msg") << TransportErrorKind::BadResponse << std::optional<int>(500)
                                     << std::optional<QJsonValue>(QJsonObject{{QStringLiteral("code"), 500}})
                                     << Failure(ServerFailure(server, 500));
    QTest::newRow("502 html page") << TransportErrorKind::BadResponse << std::optional<int>(502)
                                   << std::optional<QJsonValue>(QJsonValue(QStringLiteral("<html>Bad Gateway</html>")))
                                   << Failure(ServerFailure(server, 502));
    QTest::newRow("msg not a text") << TransportErrorKind::BadResponse << std::optional<int>(400)
                                    << std::optional<QJsonValue>(QJsonObject{{QStringLiteral("msg"), 7}})
                                    << Failure(BusinessFailure(server, 400));
    QTest::newRow("array body") << TransportErrorKind::BadResponse << std::optional<int>(404)
                                << std::optional<QJsonValue>(QJsonArray{1, 2}) << Failure(BusinessFailure(server, 404));
    QTest::newRow("399 below range") << TransportErrorKind::BadResponse << std::optional<int>(399) << noBody
                                     << Failure(ServerFailure(server, 399));
    QTest::newRow("no status") << TransportErrorKind::BadResponse << none << noBody << Failure(ServerFailure(server));
}

void FailureMappingTest::transportErrors()
{
    QFETCH(TransportErrorKind, kind);
    QFETCH(std::optional<int>, status);
    QFETCH(std::optional<QJsonValue>, body);
    QFETCH(Failure, expected);

    std::optional<ApiResponse> response;
    if (status || body)
        response = ApiResponse{status, body, {}};
    const TransportError error(kind, ApiRequest{}, response, QStringLiteral("technical"));
    QCOMPARE(ErrorHandler::handleTransportError(error), expected);
}

void FailureMappingTest::replyErrorsSortIntoKinds_data()
{
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<ReplyEnd>("end");
    QTest::addColumn<TransportErrorKind>("kind");

    const std::optional<int> none;
    QTest::newRow("our connect timer") << QNetworkReply::OperationCanceledError << none << ReplyEnd::ConnectTimedOut
                                       << TransportErrorKind::ConnectionTimeout;
    QTest::newRow("our receive timer") << QNetworkReply::OperationCanceledError << none << ReplyEnd::ReceiveTimedOut
                                       << TransportErrorKind::ReceiveTimeout;
    QTest::newRow("user cancel") << QNetworkReply::OperationCanceledError << none << ReplyEnd::Finished
                                 << TransportErrorKind::Cancelled;
    QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << none << ReplyEnd::Finished
                             << TransportErrorKind::ConnectionError;
    QTest::newRow("host not found") << QNetworkReply::HostNotFoundError << none << ReplyEnd::Finished
                                    << TransportErrorKind::ConnectionError;
    QTest::newRow("closed before answer") << QNetworkReply::RemoteHostClosedError << none << ReplyEnd::Finished
                                          << TransportErrorKind::ConnectionError;
    QTest::newRow("tls") << QNetworkReply::SslHandshakeFailedError << none << ReplyEnd::Finished
                         << TransportErrorKind::BadCertificate;
    QTest::newRow("404") << QNetworkReply::ContentNotFoundError << std::optional<int>(404) << ReplyEnd::Finished
                         << TransportErrorKind::BadResponse;
    QTest::newRow("500") << QNetworkReply::InternalServerError << std::optional<int>(500) << ReplyEnd::Finished
                         << TransportErrorKind::BadResponse;
    QTest::newRow("101 below range") << QNetworkReply::NoError << std::optional<int>(101) << ReplyEnd::Finished
                                     << TransportErrorKind::BadResponse;
    QTest::newRow("no status, no error") << QNetworkReply::NoError << none << ReplyEnd::Finished
                                         << TransportErrorKind::BadResponse;
    QTest::newRow("protocol") << QNetworkReply::ProtocolFailure << none << ReplyEnd::Finished
                              << TransportErrorKind::Unknown;
}

void FailureMappingTest::replyErrorsSortIntoKinds()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(std::optional<int>, status);
    QFETCH(ReplyEnd, end);
    QFETCH(TransportErrorKind, kind);
    QCOMPARE(classifyReplyError(error, status, end), kind);
}

void FailureMappingTest::envelopeReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");

    QTest::newRow("success") << QByteArray(R"({"code":200,"msg":"ok","data":"tok"})") << true << 200 << "tok";
    QTest::newRow("business error, null data") << QByteArray(R"({"code":421,"msg":"密码错误","data":null})") << true
                                               << 421 << "";
    QTest::newRow("no data key") << QByteArray(R"({"code":200,"msg":"ok"})") << true << 200 << "";
    QTest::newRow("code as text") << QByteArray(R"({"code":"200","msg":"ok"})") << false << 0 << "";
    QTest::newRow("code fraction") << QByteArray(R"({"code":200.5,"msg":"ok"})") << false << 0 << "";
    QTest::newRow("code missing") << QByteArray(R"({"msg":"ok"})") << false << 0 << "";
    QTest::newRow("msg missing") << QByteArray(R"({"code":200})") << false << 0 << "";
    QTest::newRow("msg null") << QByteArray(R"({"code":200,"msg":null})") << false << 0 << "";
}

void FailureMappingTest::envelopeReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(int, code);
    QFETCH(QString, data);

    ApiResponse response{200, parseJsonBody(json), json};
    auto toText = [](const QJsonValue &value) { return value.toString(); };
    try {
        const auto envelope = BaseResponse<QString>::fromResponse(response, toText);
        QVERIFY(readable);
        QCOMPARE(envelope.code, code);
        QCOMPARE(envelope.data.value_or(QString()), data);
        QCOMPARE(envelope.data.has_value(), !data.isEmpty());
    } catch (const FormatException &error) {
        QVERIFY2(!readable, error.what());
    }
}

void FailureMappingTest::envelopeDataConverterRunsOnlyOnPresentData()
{
    int calls = 0;
    auto counting = [&calls](const QJsonValue &) { ++calls; return EmptyResponse{}; };
    BaseResponse<EmptyResponse>::fromJson(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", QJsonValue::Null}}, counting);
    QCOMPARE(calls, 0);
    BaseResponse<EmptyResponse>::fromJson(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", QJsonArray{}}}, counting);
    QCOMPARE(calls, 1);

    // An accepted answer without a body (a 3xx with nothing in it) is unreadable.
    QVERIFY_THROWS_EXCEPTION(FormatException, BaseResponse<EmptyResponse>::fromResponse(ApiResponse{304, {}, {}}, counting));
    QVERIFY_THROWS_EXCEPTION(FormatException,
                             BaseResponse<EmptyResponse>::fromResponse(ApiResponse{200, QJsonValue(QStringLiteral("<html>")), {}}, counting));
}

void FailureMappingTest::resultHoldsValueOrFailure()
{
    Result<int> ok = 5;
    BRINDLOW_VERIFY_OK(ok);
    QCOMPARE(ok.value(), 5);
    Result<int> failed = NetworkFailure(QStringLiteral("请求超时，请重试"));
    BRINDLOW_COMPARE_FAILURE(failed, NetworkFailure(QStringLiteral("请求超时，请重试")));
    Result<void> done;
    BRINDLOW_VERIFY_OK(done);
    Result<void> refused = BusinessFailure(QStringLiteral("请先登录"), 401);
    QCOMPARE(refused.failure().code(), std::optional<int>(401));
    QVERIFY(refused != Result<void>(BusinessFailure(QStringLiteral("请先登录"))));
}

QTEST_GUILESS_MAIN(FailureMappingTest)
#include "tst_failure_mapping.moc"
