#pragma once

#include "core/network/ApiTypes.h"

#include <QNetworkReply>

#include <exception>
#include <optional>
#include <string>

enum class TransportErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,
    Cancelled,
    ConnectionError,
    Unknown,
};

const char *transportErrorKindName(TransportErrorKind kind);

// Why a reply ended without an accepted answer, as far as the client can tell.
enum class ReplyEnd {
    Finished,          // the reply finished by itself
    ConnectTimedOut,   // our connect timer aborted it
    ReceiveTimedOut,   // our receive timer aborted it
};

// Sorts a finished reply's network error into one of the eight kinds. An HTTP status
// outside 200–399 (or none at all on an otherwise clean reply) is a bad response.
TransportErrorKind classifyReplyError(QNetworkReply::NetworkError error, std::optional<int> status, ReplyEnd end);

// A failed request of the shared client, raised by ApiClient and mapped by ErrorHandler.
class TransportError : public std::exception
{
public:
    TransportError(TransportErrorKind kind, ApiRequest request, std::optional<ApiResponse> response, QString message)
        : m_kind(kind)
        , m_request(std::move(request))
        , m_response(std::move(response))
        , m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    {
    }

    TransportErrorKind kind() const { return m_kind; }
    const ApiRequest &request() const { return m_request; }
    const std::optional<ApiResponse> &response() const { return m_response; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    TransportErrorKind m_kind;
    ApiRequest m_request;
    std::optional<ApiResponse> m_response;
    QString m_message;
    std::string m_utf8;
};
