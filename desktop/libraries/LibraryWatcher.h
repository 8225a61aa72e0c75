#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QThread;

// Watches the folders of the libraries for comics copied in, moved or removed. The
// system's watches are set on a thread of its own, since adding thousands of folders,
// or one on a share that answers slowly, must not hold the window. Past the
// per-user watch limit a library is reported as not fully watched, and its owner
// falls back to checking folder times now and then.
class LibraryWatcher : public QObject {
    Q_OBJECT
public:
    explicit LibraryWatcher(QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Watches exactly `folders` for `library` (its key), replacing what it watched before.
    void Watch(const QString& library, const QStringList& folders);
    void Forget(const QString& library);

signals:
    // `library` should be compared with the index: its folders changed a moment ago
    // and have settled since, or it is past the watch limit and its time has come.
    void CheckWanted(const QString& library);

private:
    void FolderChanged(const QString& library);
    void NotFullyWatched(const QString& library);

    // Lives on the watching thread.
    class Worker;
    QThread* _thread = nullptr;
    Worker* _worker = nullptr;
    QSet<QString> _changed;
    QTimer _settle;
    QSet<QString> _polled;
    QTimer _poll;
};
