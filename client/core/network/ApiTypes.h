#pragma once

#include "core/network/OrderedJsonObject.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <variant>

// Query parameters in the order they are sent; an absent value drops the parameter.
using QueryParams = QList<QPair<QString, std::optional<QString>>>;

// What a request sends as JSON: any value, or an object whose keys go out in the order they were inserted.
class RequestBody
{
public:
    RequestBody(const QJsonValue &value) : m_value(value) {}
    RequestBody(const QJsonObject &object) : m_value(QJsonValue(object)) {}
    RequestBody(const QJsonArray &array) : m_value(QJsonValue(array)) {}
    RequestBody(const OrderedJsonObject &object) : m_value(object) {}

    // The ordered object, or nullptr when the body is a plain value.
    const OrderedJsonObject *ordered() const { return std::get_if<OrderedJsonObject>(&m_value); }
    // The body as a value to read from; an ordered object loses its order here.
    QJsonValue toJsonValue() const;
    // The bytes on the wire: compact UTF-8 JSON.
    QByteArray toJson() const;

    bool operator==(const RequestBody &other) const { return m_value == other.m_value; }

private:
    std::variant<QJsonValue, OrderedJsonObject> m_value;
};

// One request of the shared client, as the interceptors and the log see it.
struct ApiRequest
{
    QByteArray method = "GET";
    QString path;                          // appended to the base URL, e.g. "/user/login"
    QueryParams query;
    std::optional<RequestBody> body;       // sent as JSON text when present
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
