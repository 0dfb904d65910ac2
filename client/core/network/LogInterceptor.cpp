/*
 * Three static hooks write labelled lines for an outgoing request, its answer, or a transport
 * error, and every line goes through writeLine to one shared sink slot, or to qDebug when the slot
 * is empty. Masking happens before any text is built. The Authorization header value is replaced
 * by the mask. Top-level secret fields of an object body are masked. For the token-issuing paths
 * in issuesToken, a non-null "data" in the answer is masked too. setSink may be called at any
 * time, and an empty Sink brings back qDebug.
 */
#include "core/network/LogInterceptor.h"

#include "core/network/ApiConfig.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A function-local static, so setSink and writeLine share one slot that is created on first use.
LogInterceptor::Sink &sinkSlot()
{
    static LogInterceptor::Sink sink;
    return sink;
}

// An empty std::function tests false, so an unset or cleared sink falls back to qDebug. noquote
// keeps the line free of added quotes.
void writeLine(const QString &line)
{
    if (const auto &sink = sinkSlot())
        sink(line);
    else
        qDebug().noquote() << line;
}

// Absent, null and undefined all print "null". A text prints bare, without quotes. Numbers use 17
// significant digits, so 200 prints "200" and 0.1 prints "0.10000000000000001".
QString jsonText(const std::optional<QJsonValue> &value)
{
    if (!value)
        return QStringLiteral("null");
    if (value->isObject())
        return QString::fromUtf8(QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact));
    if (value->isArray())
        return QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact));
    if (value->isString())
        return value->toString();
    if (value->isNull() || value->isUndefined())
        return QStringLiteral("null");
    if (value->isBool())
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::number(value->toDouble(), 'g', 17);
}

// QMap walks its keys in sorted byte order, so headers print sorted, e.g. "{Authorization: ******,
// Content-Type: application/json;charset=UTF-8}". The case-insensitive compare also masks
// "authorization".
QString headerText(const QMap<QByteArray, QByteArray> &headers)
{
    QStringList parts;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const bool secret = it.key().compare("Authorization", Qt::CaseInsensitive) == 0;
        parts << QString::fromLatin1(it.key()) + QStringLiteral(": ")
                     + (secret ? QString::fromLatin1(LogInterceptor::mask) : QString::fromUtf8(it.value()));
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// A verification code is a one-time credential too: whoever reads the console could sign in with it.
const QStringList secretFields = {QStringLiteral("password"), QStringLiteral("newPassword"),
                                  QStringLiteral("confirmPassword"), QStringLiteral("code")};

// An answer of a token-issuing call carries the token as its data.
std::optional<QJsonValue> maskedAnswer(const QString &path, const std::optional<QJsonValue> &body)
{
    // Only an object answer to a token-issuing path is touched. Any other body, including an array
    // or a text, is logged as it came.
    if (!body || !LogInterceptor::issuesToken(path) || !body->isObject())
        return body;
    QJsonObject object = body->toObject();
    // A missing or null "data" is left alone, so a refused login still shows null rather than the
    // mask.
    if (object.contains(QLatin1String("data")) && !object.value(QLatin1String("data")).isNull())
        object.insert(QLatin1String("data"), QString::fromLatin1(LogInterceptor::mask));
    return QJsonValue(object);
}
}  // namespace

void LogInterceptor::setSink(Sink sink)
{
    sinkSlot() = std::move(sink);
}

// The match is exact and case-sensitive against the request path, which carries no query string.
bool LogInterceptor::issuesToken(const QString &path)
{
    static const QStringList paths = {QStringLiteral("/user/login"), QStringLiteral("/user/fastLogin"),
                                      QStringLiteral("/user/register"), QStringLiteral("/user/registerByEmail"),
                                      QStringLiteral("/user/refresh-token")};
    return paths.contains(path);
}

namespace {
// Works for both QJsonObject and OrderedJsonObject through their shared contains and insert. Only
// top-level keys are checked, and only keys already present are replaced.
// OrderedJsonObject::insert keeps a key's place, so the order survives.
template<typename Object>
Object maskedFields(Object object)
{
    for (const QString &field : secretFields) {
        if (object.contains(field))
            object.insert(field, QString::fromLatin1(LogInterceptor::mask));
    }
    return object;
}
} // namespace

QJsonValue LogInterceptor::maskedBody(const QJsonValue &body)
{
    // Arrays, texts and other non-object bodies pass through unmasked.
    if (!body.isObject())
        return body;
    return maskedFields(body.toObject());
}

OrderedJsonObject LogInterceptor::maskedBody(const OrderedJsonObject &body)
{
    return maskedFields(body);
}

void LogInterceptor::onRequest(const ApiRequest &request)
{
    writeLine(QStringLiteral("=== 请求开始 ==="));
    // The URL line is base plus path only, so query values never reach the log.
    writeLine(QStringLiteral("URL: ") + ApiConfig::baseUrl() + request.path);
    writeLine(QStringLiteral("Method: ") + QString::fromLatin1(request.method));
    writeLine(QStringLiteral("Headers: ") + headerText(request.headers));
    if (request.body) {
        // An ordered body is logged in the order it is sent.
        if (const OrderedJsonObject *ordered = request.body->ordered())
            writeLine(QStringLiteral("Body: ") + QString::fromUtf8(maskedBody(*ordered).toJson()));
        else
            writeLine(QStringLiteral("Body: ") + jsonText(maskedBody(request.body->toJsonValue())));
    }
}

void LogInterceptor::onResponse(const ApiRequest &request, const ApiResponse &response)
{
    writeLine(QStringLiteral("=== 响应开始 ==="));
    // An error with no HTTP answer has no status and prints "null".
    writeLine(QStringLiteral("Status Code: ")
              + (response.status ? QString::number(*response.status) : QStringLiteral("null")));
    writeLine(QStringLiteral("Data: ") + jsonText(maskedAnswer(request.path, response.body)));
}

void LogInterceptor::onError(const TransportError &error)
{
    writeLine(QStringLiteral("=== 错误开始 ==="));
    writeLine(QStringLiteral("Error Type: ") + QString::fromLatin1(transportErrorKindName(error.kind())));
    writeLine(QStringLiteral("Error Msg: ") + error.message());
    // The masking decision uses the failed request's path, as onResponse does.
    if (error.response())
        writeLine(QStringLiteral("Response Data: ")
                  + jsonText(maskedAnswer(error.request().path, error.response()->body)));
}
