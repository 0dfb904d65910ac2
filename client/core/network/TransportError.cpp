/*
 * transportErrorKindName gives the lowercase name each kind carries in the log. classifyReplyError
 * tries our timers first, then any HTTP status, then Qt's error code.
 */
#include "core/network/TransportError.h"

const char *transportErrorKindName(TransportErrorKind kind)
{
    switch (kind) {
    case TransportErrorKind::ConnectionTimeout: return "connectionTimeout";
    case TransportErrorKind::SendTimeout: return "sendTimeout";
    case TransportErrorKind::ReceiveTimeout: return "receiveTimeout";
    case TransportErrorKind::BadCertificate: return "badCertificate";
    case TransportErrorKind::BadResponse: return "badResponse";
    case TransportErrorKind::Cancelled: return "cancel";
    case TransportErrorKind::ConnectionError: return "connectionError";
    case TransportErrorKind::Unknown: return "unknown";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

TransportErrorKind classifyReplyError(QNetworkReply::NetworkError error, std::optional<int> status, ReplyEnd end)
{
    // Our own timers abort the reply, which Qt then reports as a cancellation.
    if (end == ReplyEnd::ConnectTimedOut)
        return TransportErrorKind::ConnectionTimeout;
    // With a status, 404 or 500 gives BadResponse, while a 302 that Qt still reported as an error
    // gives Unknown.
    if (end == ReplyEnd::ReceiveTimedOut)
        return TransportErrorKind::ReceiveTimeout;

    // Any HTTP answer is judged by its status, whatever error Qt derived from it.
    if (status)
        return (*status >= 200 && *status <= 399) ? TransportErrorKind::Unknown : TransportErrorKind::BadResponse;

    // Reached only when no HTTP status arrived.
    switch (error) {
    case QNetworkReply::NoError:
        // Finished cleanly yet without a status line.
        return TransportErrorKind::BadResponse;
    case QNetworkReply::OperationCanceledError:
        return TransportErrorKind::Cancelled;
    // Qt's own timeout counts as a receive timeout, the same kind our receive timer gives.
    case QNetworkReply::TimeoutError:
        return TransportErrorKind::ReceiveTimeout;
    case QNetworkReply::ProxyTimeoutError:
        return TransportErrorKind::ConnectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return TransportErrorKind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return TransportErrorKind::ConnectionError;
    // Any other code without a status, such as a protocol or content error, is Unknown.
    default:
        return TransportErrorKind::Unknown;
    }
}
