#include "window/SingleInstance.h"

#include "common/NativePath.h"

#include <QDir>
#include <QLocalServer>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {
const QByteArray greeting = "TESSARINE-OPEN 1\n";
const QByteArray acknowledgement = "OK\n";

bool Answers(const QString& socketName) {
    QLocalSocket probe;
    probe.connectToServer(socketName);
    return probe.waitForConnected(500);
}
} // namespace

SingleInstance::SingleInstance(const QString& socketName, QObject* parent)
    : QObject(parent), _socketName(socketName) {}

SingleInstance::~SingleInstance() {
    if (_server)
        _server->close();
}

QString SingleInstance::DefaultSocketName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // One window per settings store: launches that read other settings (another HOME or
    // XDG_CONFIG_HOME) are no danger to each other's files and stay apart.
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray tag = QCryptographicHash::hash(settings.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return folder + QStringLiteral("/Velloran-Tessarine-%1.socket").arg(QString::fromLatin1(tag));
}

bool SingleInstance::HandOff(const QStringList& files, int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(_socketName);
    if (!socket.waitForConnected(timeoutMilliseconds / 5))
        return false;
    QByteArray request = greeting;
    for (const QString& file : files)
        request += NativePath::Encode(file).toPercentEncoding() + '\n';
    request += '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMilliseconds))
        answer += socket.readAll();
    return answer == acknowledgement;
}

bool SingleInstance::Listen() {
    if (_server)
        return true;
    // With access options Qt makes the socket aside and renames it into place, which
    // would silently take the name from a running instance: ask first.
    if (Answers(_socketName))
        return false;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(_socketName)) {
        // Another launch may have just won the race; otherwise the socket is left over
        // from one that crashed.
        if (server->serverError() != QAbstractSocket::AddressInUseError || Answers(_socketName)) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(_socketName);
        if (!server->listen(_socketName)) {
            delete server;
            return false;
        }
    }
    _server = server;
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::NewConnection);
    return true;
}

void SingleInstance::NewConnection() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        // A client that connects and never finishes its request is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::ReadRequest(QLocalSocket* socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > MaxRequestBytes || !greeting.startsWith(request.left(greeting.size()))) {
        socket->abort();
        return;
    }
    // The request ends with an empty line.
    if (!request.endsWith("\n\n")) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("request", QVariant());
    QStringList files;
    const QList<QByteArray> lines = request.mid(greeting.size()).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.isEmpty())
            files.append(NativePath::Decode(QByteArray::fromPercentEncoding(line)));
    }
    socket->write(acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    QTimer::singleShot(0, this, [this, files] { emit FilesReceived(files); });
}
