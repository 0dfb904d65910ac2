#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <chrono>

class QTcpSocket;

// One scripted answer of the stub.
struct StubReply
{
    enum class Mode {
        Answer,    // send status, headers and body (after delay)
        NoAnswer,  // keep the connection open and never answer
        Close,     // close the connection without answering
    };

    Mode mode = Mode::Answer;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};

    static StubReply json(int status, const QJsonValue &body);
    // The service's envelope {"code", "msg", "data"}.
    static StubReply envelope(int code, const QString &msg, const QJsonValue &data = QJsonValue::Null);
    static StubReply raw(int status, QByteArray body, QByteArray contentType = "text/plain");
    static StubReply empty(int status);
    static StubReply noAnswer();
    static StubReply close();
    StubReply after(std::chrono::milliseconds wait) const;
};

// A request the stub received.
struct RecordedRequest
{
    QByteArray method;
    QString path;       // without the base prefix, e.g. "/user/login"
    QString fullPath;   // as sent, e.g. "/api-trade/user/login"
    QByteArray rawQuery;
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonValue json() const;  // the body decoded, undefined when it is not JSON
};

// An HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that plays scripted
// answers: first those set for the request's path, then the queue in order.
// A request nothing was scripted for is answered 599 with the body "no scripted answer".
class HttpStub : public QObject
{
    Q_OBJECT

public:
    explicit HttpStub(QString prefix = QStringLiteral("/api-trade"), QObject *parent = nullptr);
    ~HttpStub() override;

    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port><prefix>"
    QString baseUrl() const;

    void enqueue(const StubReply &reply);
    // Every request to path (without the prefix) gets this answer, or these answers in turn (last repeats).
    void route(const QString &path, const StubReply &reply);
    void route(const QString &path, const QList<StubReply> &replies);
    void clear();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    // Connections currently open towards the stub.
    int openConnections() const;

Q_SIGNALS:
    void requestReceived(int index);

private:
    void _onNewConnection();
    void _onReadyRead(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, const RecordedRequest &request);
    StubReply _replyFor(const QString &path);

    QString m_prefix;
    QTcpServer m_server;
    QQueue<StubReply> m_queue;
    QHash<QString, QList<StubReply>> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
