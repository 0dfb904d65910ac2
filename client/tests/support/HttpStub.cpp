/*
 * Serves scripted HTTP replies to a client under test over a local TCP socket, and records each
 * request it receives. A test builds StubReply values with the factory methods and scripts them
 * per path with route or in order with enqueue. It then calls start and points the client at
 * baseUrl. Each new socket gets a buffer in m_buffers. _onReadyRead cuts complete requests out of
 * that buffer, records them and emits requestReceived with the request's index. It hands each one
 * to _answer, which picks a reply through _replyFor and writes it at once or after the reply's
 * delay.
 */
#include "support/HttpStub.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

// A scalar is wrapped in a one-element array and the brackets are cut off, so 5 gives "[5]" and
// then "5".
StubReply StubReply::json(int status, const QJsonValue &body)
{
    QByteArray bytes;
    if (body.isObject())
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else
        bytes = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return raw(status, bytes, "application/json");
}

StubReply StubReply::envelope(int code, const QString &msg, const QJsonValue &data)
{
    return json(200, QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}});
}

StubReply StubReply::raw(int status, QByteArray body, QByteArray contentType)
{
    StubReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

// Unlike raw, this adds no Content-Type header and leaves the body empty; _answer still sends
// Content-Length: 0.
StubReply StubReply::empty(int status)
{
    StubReply reply;
    reply.status = status;
    return reply;
}

StubReply StubReply::noAnswer()
{
    StubReply reply;
    reply.mode = Mode::NoAnswer;
    return reply;
}

StubReply StubReply::close()
{
    StubReply reply;
    reply.mode = Mode::Close;
    return reply;
}

// Returns a changed copy, so one reply can be reused both with and without a delay.
StubReply StubReply::after(std::chrono::milliseconds wait) const
{
    StubReply copy = *this;
    copy.delay = wait;
    return copy;
}

QJsonValue RecordedRequest::json() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that fails to parse yields Undefined; otherwise the result is the parsed object or
    // array.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

HttpStub::HttpStub(QString prefix, QObject *parent) : QObject(parent), m_prefix(std::move(prefix))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::_onNewConnection);
}

HttpStub::~HttpStub()
{
    // Only sockets still tracked in m_buffers are aborted; those already removed by a Close reply
    // or a disconnect are skipped.
    for (QTcpSocket *socket : m_buffers.keys())
        socket->abort();
}

bool HttpStub::start()
{
    // Port 0 lets the system pick a free port; port and baseUrl only mean something after this
    // returns true.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 HttpStub::port() const
{
    return m_server.serverPort();
}

QString HttpStub::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(m_prefix);
}

void HttpStub::enqueue(const StubReply &reply)
{
    m_queue.enqueue(reply);
}

void HttpStub::route(const QString &path, const StubReply &reply)
{
    // Replaces any earlier script for the same path, including a list that is partly consumed.
    m_routes.insert(path, {reply});
}

void HttpStub::route(const QString &path, const QList<StubReply> &replies)
{
    m_routes.insert(path, replies);
}

void HttpStub::clear()
{
    // Open connections and their partial buffers are kept, so a request already in flight is still
    // answered, from the new script.
    m_queue.clear();
    m_routes.clear();
    m_requests.clear();
}

int HttpStub::openConnections() const
{
    return int(m_buffers.size());
}

void HttpStub::_onNewConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    // Parenting makes the sockets die with the stub. The disconnected handler drops the buffer, so
    // openConnections counts only live sockets.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpStub::_onReadyRead(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    // This reference points into m_buffers and is invalid once the socket's entry is removed,
    // which is why the loop returns after _answer when that has happened.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();

    // Several requests may arrive on one kept-alive connection.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Lines are split on LF and trimmed, which also drops the CR of each CRLF.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        request.fullPath = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));
        // With prefix "/api-trade", "/api-trade/user/login" becomes "/user/login". A path outside
        // the prefix is kept whole, so a route for it must use the full path.
        request.path = request.fullPath.startsWith(m_prefix) ? request.fullPath.mid(m_prefix.size()) : request.fullPath;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing Content-Length counts as 0. The request stays buffered until its whole body
        // has come: with headerEnd 40 and length 10, 54 bytes are needed.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        // The request is recorded and announced before it is answered, so requests() also holds
        // requests that got NoAnswer or Close.
        m_requests.append(request);
        Q_EMIT requestReceived(int(m_requests.size() - 1));
        _answer(socket, request);
        if (!m_buffers.contains(socket))
            return;
    }
}

StubReply HttpStub::_replyFor(const QString &path)
{
    // A route with several replies gives them up one at a time, but its last reply is never taken
    // out and so repeats: {A, B} answers A, then B, B, B. Routes win over the queue.
    auto it = m_routes.find(path);
    if (it != m_routes.end() && !it->isEmpty())
        return it->size() > 1 ? it->takeFirst() : it->first();
    if (!m_queue.isEmpty())
        return m_queue.dequeue();
    return StubReply::raw(599, "no scripted answer");
}

void HttpStub::_answer(QTcpSocket *socket, const RecordedRequest &request)
{
    const StubReply reply = _replyFor(request.path);
    if (reply.mode == StubReply::Mode::NoAnswer)
        return;
    if (reply.mode == StubReply::Mode::Close) {
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        return;
    }
    // The guard drops a delayed reply whose socket was deleted in the meantime. The timer's
    // context object also cancels the reply once the stub is gone.
    QPointer<QTcpSocket> target(socket);
    auto send = [target, reply] {
        if (!target)
            return;
        // The reason phrase is always "Status". Content-Length comes from the body, and keep-alive
        // lets the client send more requests on this socket, which the loop in _onReadyRead
        // handles.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += reply.body;
        target->write(out);
        target->flush();
    };
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, this, send);
    else
        send();
}
