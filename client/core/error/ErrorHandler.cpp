/*
 * Maps each TransportError kind to a Failure subclass with a fixed user message; only a bad
 * response looks further, taking the status and any server text from the attached answer.
 */
#include "core/error/ErrorHandler.h"

#include <QJsonObject>

namespace {
const QString timeoutText = QStringLiteral("请求超时，请重试");
const QString unknownText = QStringLiteral("未知错误，请联系技术支持");
const QString connectionText = QStringLiteral("网络连接失败，请检查WiFi/网线");
const QString badResponseText = QStringLiteral("服务器返回异常");

// Uses the body's "msg" only when the body is a JSON object and that field is a string. A 4xx
// status gives a BusinessFailure, e.g. 409 with {"msg":"taken"} gives BusinessFailure("taken",
// 409); 5xx, any other status or no response at all give a ServerFailure with that status or none.
Failure badResponseFailure(const TransportError &error)
{
    QString message = badResponseText;
    std::optional<int> status;
    if (const auto &response = error.response()) {
        status = response->status;
        if (response->body && response->body->isObject()) {
            const QJsonValue msg = response->body->toObject().value(QLatin1String("msg"));
            if (msg.isString())
                message = msg.toString();
        }
    }
    if (status && *status >= 400 && *status <= 499)
        return BusinessFailure(message, status);
    return ServerFailure(message, status);
}
}  // namespace

Failure ErrorHandler::handleTransportError(const TransportError &error)
{
    switch (error.kind()) {
    case TransportErrorKind::ConnectionTimeout:
    case TransportErrorKind::SendTimeout:
    case TransportErrorKind::ReceiveTimeout:
        return NetworkFailure(timeoutText);
    case TransportErrorKind::BadCertificate:
    case TransportErrorKind::Cancelled:
    case TransportErrorKind::Unknown:
        return ServerFailure(unknownText);
    case TransportErrorKind::ConnectionError:
        return NetworkFailure(connectionText);
    case TransportErrorKind::BadResponse:
        return badResponseFailure(error);
    }
    // Reached only for a kind value outside the enum.
    return ServerFailure(unknownText);
}
