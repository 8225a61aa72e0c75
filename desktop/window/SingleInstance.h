#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Keeps one window per user: the first launch listens on a local socket, a later
// launch hands its files over and ends. Paths travel percent-encoded, one a line, so
// any file name survives; the running side answers before it opens anything, so a
// message box there never keeps the new launch waiting.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // socketName: a path, or a name Qt places in its temporary folder.
    explicit SingleInstance(const QString& socketName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // In the user's private runtime folder, so other users can neither see nor reach it.
    static QString DefaultSocketName();

    // True when a running instance took the files (it may be given none: it then only
    // comes to the front).
    bool HandOff(const QStringList& files, int timeoutMilliseconds = 5000);
    // Becomes the running instance. False when another one answers on the socket (hand
    // off to it then) or the socket cannot be made.
    bool Listen();

    // Longest request taken: far above any command line, far below a memory problem.
    static constexpr qint64 MaxRequestBytes = 1 << 20;

signals:
    void FilesReceived(const QStringList& files);

private:
    void NewConnection();
    void ReadRequest(QLocalSocket* socket);

    QString _socketName;
    QLocalServer* _server = nullptr;
};
