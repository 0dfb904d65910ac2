/*
 * Runs every HTTP call through one QNetworkAccessManager owned by a lazily created singleton. The
 * verb helpers only fill an ApiRequest and pass it to request(), which applies the token and log
 * interceptors, awaits one wire attempt in _send and, on a TransportError, may hand the request
 * once to RetryInterceptor before logging and rethrowing. _send times the connect and receive
 * phases itself and turns anything but a clean 200–399 reply into a TransportError carrying the
 * request and, when a status arrived, the response.
 */
#include "core/network/ApiClient.h"

#include "core/network/ApiConfig.h"
#include "core/network/LogInterceptor.h"
#include "core/network/RetryInterceptor.h"
#include "core/network/TokenInterceptor.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

// Returns nullopt for blank input or for anything that is not exactly one JSON value. For example
// "42" becomes [42] and yields 42, while "1,2" becomes [1,2] and fails the size check.
std::optional<QJsonValue> parseJsonBody(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    // Wrapped in an array so that a top-level number, text or literal parses too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// Empty bytes give no body; text that is not JSON, including whitespace-only text, is kept as a
// JSON string so the caller still sees it.
std::optional<QJsonValue> decodeResponseBody(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (auto json = parseJsonBody(bytes))
        return json;
    return QJsonValue(QString::fromUtf8(bytes));
}

QJsonValue RequestBody::toJsonValue() const
{
    if (const OrderedJsonObject *object = ordered())
        return object->toObject();
    return std::get<QJsonValue>(m_value);
}

// Serialises to compact bytes; an ordered object writes itself, so its own toJson decides the key
// order.
QByteArray RequestBody::toJson() const
{
    if (const OrderedJsonObject *object = ordered())
        return object->toJson();
    return compactJson(std::get<QJsonValue>(m_value));
}

namespace {
ApiClient *g_instance = nullptr;

// Makes the unique_ptr hand the reply to deleteLater, so it is freed from the event loop after
// _send returns or throws rather than on the spot.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString timeoutMessage(const char *what, std::chrono::milliseconds limit)
{
    return QStringLiteral("The %1 took longer than %2 ms").arg(QLatin1String(what)).arg(limit.count());
}
}  // namespace

// Created on first call and never deleted; exists() lets code check for it without creating it.
ApiClient &ApiClient::instance()
{
    if (!g_instance)
        g_instance = new ApiClient();
    return *g_instance;
}

bool ApiClient::exists()
{
    return g_instance != nullptr;
}

ApiClient::ApiClient() : m_manager(new QNetworkAccessManager(this)) {}

QCoro::Task<ApiResponse> ApiClient::get(const QString &path, const QueryParams &query)
{
    ApiRequest r;
    r.method = "GET";
    r.path = path;
    r.query = query;
    return request(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::post(const QString &path, std::optional<RequestBody> body)
{
    ApiRequest r;
    r.method = "POST";
    r.path = path;
    r.body = std::move(body);
    return request(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::put(const QString &path, std::optional<RequestBody> body)
{
    ApiRequest r;
    r.method = "PUT";
    r.path = path;
    r.body = std::move(body);
    return request(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::del(const QString &path, const QueryParams &query, std::optional<RequestBody> body)
{
    ApiRequest r;
    r.method = "DELETE";
    r.path = path;
    r.query = query;
    r.body = std::move(body);
    return request(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::request(ApiRequest request)
{
    TokenInterceptor::onRequest(request);
    LogInterceptor::onRequest(request);

    // A co_await is not allowed inside a catch handler, so the error is copied out here and the
    // retry runs after the try block.
    std::optional<TransportError> failure;
    try {
        ApiResponse response = co_await _send(request);
        LogInterceptor::onResponse(request, response);
        co_return response;
    } catch (const TransportError &error) {
        failure = error;
    }

    // At most one retry from this call: the first failure must qualify and its request must not
    // already count as retried. The callback re-enters request(), so the second attempt passes
    // through the interceptors again.
    if (RetryInterceptor::qualifies(*failure) && !RetryInterceptor::alreadyRetried(failure->request())) {
        std::optional<ApiResponse> retried;
        try {
            // The second attempt runs the whole chain again (token read afresh, logged on its own).
            retried = co_await RetryInterceptor::onError(
                *failure, [this](ApiRequest again) { return this->request(std::move(again)); });
        } catch (const TransportError &) {
            // RetryInterceptor hands back the first error; it is logged and raised below.
        }
        if (retried)
            co_return std::move(*retried);
    }

    // Reached for a non-qualifying error or a failed retry; the first error is the one logged and
    // thrown.
    LogInterceptor::onError(*failure);
    throw *failure;
}

QCoro::Task<ApiResponse> ApiClient::_send(ApiRequest request)
{
    QNetworkRequest networkRequest(ApiConfig::buildUrl(request.path, request.query));
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key(), it.value());

    // Without a body the request is sent with no data argument at all, not with an empty payload.
    const QByteArray payload = request.body ? request.body->toJson() : QByteArray();

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? m_manager->sendCustomRequest(networkRequest, request.method, payload)
                     : m_manager->sendCustomRequest(networkRequest, request.method));

    const auto connectLimit = ApiConfig::connectTimeout();
    const auto receiveLimit = ApiConfig::receiveTimeout();
    // Set by the timer callbacks before they abort, so after the wait it tells a time-out from
    // other errors. The timers and this flag live in the coroutine frame, so the captured
    // references stay valid across the co_await.
    ReplyEnd end = ReplyEnd::Finished;
    QNetworkReply *raw = reply.get();

    // Qt has a single transfer timer; the connect and the receive phases are timed apart
    // so that the two time-outs can be told from each other and from a user's cancel.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, raw, [&end, raw] {
        end = ReplyEnd::ConnectTimedOut;
        raw->abort();
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, raw, [&end, raw] {
        end = ReplyEnd::ReceiveTimedOut;
        raw->abort();
    });
    // Restarts the connect clock when the socket starts connecting; the start at the end of this
    // setup runs the clock even if this signal never comes.
    QObject::connect(raw, &QNetworkReply::socketStartedConnecting, &connectTimer,
                     [&connectTimer, connectLimit] { connectTimer.start(connectLimit); });
    // Once the request is fully sent the connect limit stops applying and the receive limit takes
    // over.
    QObject::connect(raw, &QNetworkReply::requestSent, &receiveTimer, [&connectTimer, &receiveTimer, receiveLimit] {
        connectTimer.stop();
        receiveTimer.start(receiveLimit);
    });
    // Receiving restarts the clock: the limit is on silence, not on the whole answer.
    auto onProgress = [&receiveTimer, receiveLimit] {
        // The isActive check keeps progress that arrives before requestSent from starting the
        // receive clock early.
        if (receiveTimer.isActive())
            receiveTimer.start(receiveLimit);
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &receiveTimer, onProgress);
    QObject::connect(raw, &QIODevice::readyRead, &receiveTimer, onProgress);
    connectTimer.start(connectLimit);

    co_await qCoro(raw).waitForFinished();
    connectTimer.stop();
    receiveTimer.stop();

    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<int> status;
    // No valid status attribute means no HTTP answer arrived, e.g. a refused connection, and
    // status stays empty.
    if (statusAttribute.isValid())
        status = statusAttribute.toInt();

    ApiResponse response;
    response.status = status;
    if (raw->isOpen())
        response.rawBody = raw->readAll();
    response.body = decodeResponseBody(response.rawBody);

    const QNetworkReply::NetworkError networkError = raw->error();
    // Success needs all three: no time-out, a status of 200–399 and no Qt error. For example 204
    // with no body succeeds with body nullopt, while 404 goes on to the error path.
    const bool accepted = status && *status >= 200 && *status <= 399;
    if (end == ReplyEnd::Finished && accepted && networkError == QNetworkReply::NoError)
        co_return response;

    const TransportErrorKind kind = classifyReplyError(networkError, status, end);
    QString message;
    // Time-outs are checked first because abort() also leaves a Qt error on the reply; a bad
    // response with status 404 gets "…invalid status code of 404.".
    if (end == ReplyEnd::ConnectTimedOut)
        message = timeoutMessage("connection", connectLimit);
    else if (end == ReplyEnd::ReceiveTimedOut)
        message = timeoutMessage("response", receiveLimit);
    else if (kind == TransportErrorKind::BadResponse)
        message = status ? QStringLiteral("The request returned an invalid status code of %1.").arg(*status)
                         : QStringLiteral("The answer carried no HTTP status.");
    else
        message = raw->errorString();

    // The response is attached only when a status arrived, so a pure network failure carries none.
    throw TransportError(kind, std::move(request), status ? std::optional<ApiResponse>(std::move(response)) : std::nullopt,
                         message);
}
