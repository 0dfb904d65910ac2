/*
 * send builds a request whose URL comes from ApiConfig, adds the stored token and a JSON content
 * type, and issues it on a dedicated manager. The finish coroutine then waits for the reply, keeps
 * its status and raw bytes, and parses them as JSON. finish raises TransportError only when no
 * HTTP status arrived, so every 4xx or 5xx answer is returned to the caller. get, post, put and
 * del fix the verb, and post and put serialize their body compactly. The PlainResponse accessors
 * read the envelope leniently and never raise.
 */
#include "core/network/PlainRequest.h"

#include "core/network/ApiConfig.h"
#include "core/network/TransportError.h"
#include "core/utils/StorageUtils.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace {
// QPointer becomes null if the manager is destroyed with its parent, and the next call then
// creates a fresh one.
QNetworkAccessManager *plainManager()
{
    // Kept apart from the shared client: plain requests have no time-outs of their own.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

// Deletion is deferred to the event loop, so the reply is not destroyed while Qt may still be
// delivering its signals.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QNetworkRequest buildRequest(const QString &path, const QueryParams &query, bool json)
{
    QNetworkRequest request(ApiConfig::buildUrl(path, query));
    std::optional<QString> token;
    try {
        // A failing token read is swallowed, and the request goes out without Authorization.
        token = StorageUtils::getToken();
    } catch (const std::exception &) {
    }
    // A missing token does not stop the call; the service refuses it.
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (json)
        request.setRawHeader("Content-Type", "application/json");
    return request;
}

// A lone value, e.g. true or "text", is written inside an array and unwrapped, as compactJson
// does.
QByteArray jsonBytes(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// method and path are taken by value so the coroutine frame owns them across co_await. The
// unique_ptr hands the reply to deleteLater on every exit, including the throw.
QCoro::Task<PlainResponse> finish(QNetworkReply *replyPointer, QByteArray method, QString path)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(replyPointer);
    co_await qCoro(reply.get()).waitForFinished();

    PlainResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means no HTTP answer arrived.
    if (status.isValid())
        response.status = status.toInt();
    if (reply->isOpen())
        response.body = reply->readAll();
    // An empty or non-JSON body leaves json absent.
    response.json = parseJsonBody(response.body);
    // The error carries only method and path. With no status and ReplyEnd::Finished it is
    // classified by Qt's code alone, e.g. ConnectionRefusedError gives ConnectionError.
    if (!response.status) {
        ApiRequest request;
        request.method = method;
        request.path = path;
        throw TransportError(classifyReplyError(reply->error(), std::nullopt, ReplyEnd::Finished), request,
                             std::nullopt, reply->errorString());
    }
    co_return response;
}
}  // namespace

bool PlainResponse::isEnvelopeSuccess() const
{
    // "code" must be a JSON number equal to 200, so 200.0 passes and the text "200" fails.
    if (status != 200 || !json || !json->isObject())
        return false;
    const QJsonValue code = json->toObject().value(QLatin1String("code"));
    return code.isDouble() && code.toDouble() == 200.0;
}

QJsonValue PlainResponse::data() const
{
    if (!json || !json->isObject())
        return QJsonValue(QJsonValue::Undefined);
    // Undefined also when the object has no "data" key.
    return json->toObject().value(QLatin1String("data"));
}

QString PlainResponse::msg() const
{
    if (!json || !json->isObject())
        return {};
    const QJsonValue value = json->toObject().value(QLatin1String("msg"));
    return value.isString() ? value.toString() : QString();
}

QCoro::Task<PlainResponse> PlainRequest::send(QByteArray method, QString path, QueryParams query,
                                              std::optional<QByteArray> body)
{
    // The JSON content type is set on every call here, including a GET or DELETE with no body.
    const QNetworkRequest request = buildRequest(path, query, true);
    QNetworkReply *reply = body ? plainManager()->sendCustomRequest(request, method, *body)
                                : plainManager()->sendCustomRequest(request, method);
    return finish(reply, std::move(method), std::move(path));
}

QCoro::Task<PlainResponse> PlainRequest::get(QString path, QueryParams query)
{
    return send("GET", std::move(path), std::move(query));
}

QCoro::Task<PlainResponse> PlainRequest::post(QString path, QJsonValue body)
{
    // A QJsonObject body is written with its keys sorted.
    return send("POST", std::move(path), {}, jsonBytes(body));
}

QCoro::Task<PlainResponse> PlainRequest::put(QString path, QJsonValue body)
{
    return send("PUT", std::move(path), {}, jsonBytes(body));
}

QCoro::Task<PlainResponse> PlainRequest::del(QString path, QueryParams query)
{
    return send("DELETE", std::move(path), std::move(query));
}

QCoro::Task<PlainResponse> PlainRequest::postMultipart(QString path, QHttpMultiPart *multiPart)
{
    // No JSON content type, so the multipart form's own boundary header is sent.
    const QNetworkRequest request = buildRequest(path, {}, false);
    QNetworkReply *reply = plainManager()->post(request, multiPart);
    // Parenting the form to the reply ties its lifetime to the reply, which finish deletes later.
    multiPart->setParent(reply);
    return finish(reply, "POST", std::move(path));
}
