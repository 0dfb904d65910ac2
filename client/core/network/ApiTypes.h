#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

// Query parameters in the order they are sent; an absent value drops the parameter.
using QueryParams = QList<QPair<QString, std::optional<QString>>>;

// One request of the shared client, as the interceptors and the log see it.
struct ApiRequest
{
    QByteArray method = "GET";
    QString path;                          // appended to the base URL, e.g. "/user/login"
    QueryParams query;
    std::optional<QJsonValue> body;        // sent as JSON text when present
    QMap<QByteArray, QByteArray> headers;  // filled by the interceptors
    QVariantMap extra;                     // per-request values, e.g. "_retried"
};

struct ApiResponse
{
    std::optional<int> status;
    // The decoded body: the JSON value when the bytes are JSON, the text itself when
    // they are not, absent when the body is empty.
    std::optional<QJsonValue> body;
    QByteArray rawBody;
};

// The JSON value of bytes, or absent when they are empty or not JSON (any top-level value).
std::optional<QJsonValue> parseJsonBody(const QByteArray &bytes);
// As the shared client decodes answers: JSON when it is JSON, else the text itself; absent when empty.
std::optional<QJsonValue> decodeResponseBody(const QByteArray &bytes);
