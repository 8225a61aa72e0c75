/*
 * Accepts connections on a loopback port, gathers each connection's bytes until a blank line ends
 * the request head, then answers with the response registered for that path. Answer picks the
 * response, SendWhenFree waits out holds and delays on timers, and Send writes the head and the
 * body whole, cut or in pieces. Responses are looked up when the request arrives, so Serve or
 * SetFallback has to come first. Nothing here blocks: a client on the same thread must keep the
 * event loop running.
 */
#include "LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace TestSupport {

LoopbackHttpServer::LoopbackHttpServer() {
    // Port 0 lets the system pick a free port, so test processes running side by side do not
    // collide; Url reads the number back.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The socket is half destroyed when this signal comes, so its pointer serves only as a
            // key.
            connect(socket, &QObject::destroyed, this, [this, socket] { _pending.remove(socket); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                QByteArray& pending = _pending[socket];
                pending += socket->readAll();
                // A head may arrive split over several reads, so the search covers everything kept
                // so far. Bytes after the blank line stay for the next request.
                const int end = pending.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = pending.left(end);
                pending.remove(0, end + 4);
                Answer(socket, head);
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The connections go before the request bytes they keep in _pending.
    _server.close();
    // Members die in reverse order, _pending before _server. Left to _server, its child sockets
    // would run their destroyed handlers on a hash that is already gone.
    qDeleteAll(_server.findChildren<QTcpSocket*>());
}

QUrl LoopbackHttpServer::Url(const QString& pathAndQuery) const {
    // The path is filled in last, so an escape in it such as %20 is not taken for a placeholder.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(pathAndQuery));
}

void LoopbackHttpServer::Serve(const QString& pathAndQuery, const Response& response) {
    _responses.insert(pathAndQuery, response);
}

quint16 LoopbackHttpServer::ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::Answer(QTcpSocket* socket, const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    // "GET /a?b=1 HTTP/1.1" yields "/a?b=1"; value() gives an empty path for a malformed line
    // instead of failing.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    QByteArray authorization;
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("authorization:"))
            authorization = line.mid(line.indexOf(':') + 1).trimmed();
    _requests.append(path);

    Response response;
    if (_responses.contains(path))
        response = _responses.value(path);
    else if (_fallback)
        response = _fallback(path);
    else
        response = Response(404, "text/plain", "not here");
    // The 401 replaces the whole response, including its delay, hold and cut.
    if (!response.requiredUser.isEmpty() && authorization != "Basic " + response.requiredUser.toBase64()) {
        response = Response{401, "text/plain", "who are you?"};
        response.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"catalog\"")));
    }
    SendWhenFree(socket, response);
}

void LoopbackHttpServer::SendWhenFree(QTcpSocket* socket, const Response& response) {
    QPointer<QTcpSocket> guarded(socket);
    // The hold is asked again every 10 ms, and the delay starts counting only once it has ended.
    if (response.holdWhile && response.holdWhile()) {
        QTimer::singleShot(10, socket, [guarded, response] {
            if (guarded)
                SendWhenFree(guarded, response);
        });
        return;
    }
    QTimer::singleShot(response.delayMilliseconds, socket, [guarded, response] {
        if (guarded)
            Send(guarded, response);
    });
}

void LoopbackHttpServer::Send(QTcpSocket* socket, const Response& response) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // The full size is announced even for a cut body: with 100 bytes cut after 40, the client sees
    // the connection close 60 bytes early.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    QByteArray body = response.body;
    if (response.cutAfterBytes >= 0) {
        socket->write(body.left(response.cutAfterBytes));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (response.chunkBytes <= 0) {
        socket->write(body);
        return;
    }
    // The body in pieces, one per tick, on a timer owned by the socket.
    auto* timer = new QTimer(socket);
    // Shared, because the count must survive between ticks while the lambda's own copies are
    // const. A 10-byte body in chunks of 4 goes out as 4, 4 and 2 bytes.
    auto offset = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, offset, response] {
        socket->write(body.mid(*offset, response.chunkBytes));
        *offset += response.chunkBytes;
        if (*offset >= body.size())
            timer->stop();
    });
    timer->start(response.chunkMilliseconds);
}

} // namespace TestSupport
