#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace TestSupport {

// A small HTTP/1.1 server on 127.0.0.1 for tests of network clients: each path
// (with its query) answers as told, including the faults real servers show: late or
// slow answers, bodies cut short, wrong media types and refused credentials. It runs
// on the thread that made it, answering while that thread's event loop runs.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        Response(int status = 200, QByteArray contentType = "application/octet-stream", QByteArray body = {})
            : status(status), contentType(std::move(contentType)), body(std::move(body)) {}

        int status;
        QByteArray contentType;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMilliseconds = 0;  // before anything is sent
        std::function<bool()> holdWhile; // nothing is sent while this says so
        int chunkBytes = 0;         // with chunkMilliseconds: the body in slow pieces
        int chunkMilliseconds = 0;
        qint64 cutAfterBytes = -1;  // the connection closes after this much of the body
        QByteArray requiredUser;    // "user:password"; without it the answer is 401
    };
    using Handler = std::function<Response(const QString& pathAndQuery)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    QUrl Url(const QString& pathAndQuery) const;
    void Serve(const QString& pathAndQuery, const Response& response);
    // Answers every path not served otherwise (404 when there is none).
    void SetFallback(Handler handler) { _fallback = std::move(handler); }
    // Paths with queries in the order they were asked for.
    const QStringList& Requests() const { return _requests; }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 ClosedPort();

private:
    void Answer(QTcpSocket* socket, const QByteArray& head);
    static void SendWhenFree(QTcpSocket* socket, const Response& response);
    static void Send(QTcpSocket* socket, const Response& response);

    QTcpServer _server;
    QHash<QString, Response> _responses;
    Handler _fallback;
    QStringList _requests;
    QHash<QObject*, QByteArray> _pending; // request bytes by connection
};

} // namespace TestSupport
