#pragma once

#include "core/network/ApiTypes.h"

#include <QCoroTask>

class QHttpMultiPart;

struct PlainResponse
{
    std::optional<int> status;
    QByteArray body;
    std::optional<QJsonValue> json;  // absent when the body is empty or not JSON

    // Status exactly 200 and a JSON object whose "code" is the number 200.
    bool isEnvelopeSuccess() const;
    QJsonValue data() const;   // the "data" of a JSON object body, else undefined
    QString msg() const;       // the "msg" of a JSON object body when it is a text, else empty
};

// One-shot requests that ApiService and the condition data source build themselves:
// token and JSON headers, no time limit, no retry, no log. Raises TransportError when
// no HTTP answer arrived at all (connection refused, cancelled, ...); any status is returned.
class PlainRequest
{
public:
    PlainRequest() = delete;

    static QCoro::Task<PlainResponse> send(QByteArray method, QString path, QueryParams query = {},
                                           std::optional<QByteArray> body = {});

    static QCoro::Task<PlainResponse> get(QString path, QueryParams query = {});
    static QCoro::Task<PlainResponse> post(QString path, QJsonValue body);
    static QCoro::Task<PlainResponse> put(QString path, QJsonValue body);
    static QCoro::Task<PlainResponse> del(QString path, QueryParams query = {});

    // A multipart upload: the form sets its own content type. Takes ownership of multiPart.
    static QCoro::Task<PlainResponse> postMultipart(QString path, QHttpMultiPart *multiPart);
};
