#include "libraries/LibraryWatcher.h"

#include <QFileSystemWatcher>
#include <QThread>

class LibraryWatcher::Worker : public QObject {
    Q_OBJECT
public:
    Worker() : _system(new QFileSystemWatcher(this)) {
        connect(_system, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
            const auto owner = _libraryOf.constFind(folder);
            if (owner != _libraryOf.constEnd())
                emit FolderChanged(*owner);
        });
    }

    void Watch(const QString& library, const QStringList& folders) {
        const QSet<QString> wanted(folders.begin(), folders.end());
        QSet<QString>& watched = _folders[library];
        QStringList gone, fresh;
        for (const QString& folder : watched)
            if (!wanted.contains(folder))
                gone.append(folder);
        for (const QString& folder : wanted)
            if (!watched.contains(folder) && !_libraryOf.contains(folder))
                fresh.append(folder);
        for (const QString& folder : gone) {
            watched.remove(folder);
            _libraryOf.remove(folder);
        }
        if (!gone.isEmpty())
            _system->removePaths(gone);
        if (fresh.isEmpty())
            return;
        const QStringList failed = _system->addPaths(fresh);
        const QSet<QString> refused(failed.begin(), failed.end());
        for (const QString& folder : fresh) {
            if (refused.contains(folder))
                continue;
            watched.insert(folder);
            _libraryOf.insert(folder, library);
        }
        if (!failed.isEmpty())
            emit NotFullyWatched(library);
    }

    void Forget(const QString& library) { Watch(library, {}); }

signals:
    void FolderChanged(const QString& library);
    void NotFullyWatched(const QString& library);

private:
    QFileSystemWatcher* _system;
    QHash<QString, QSet<QString>> _folders;
    QHash<QString, QString> _libraryOf;
};

LibraryWatcher::LibraryWatcher(QObject* parent) : QObject(parent), _thread(new QThread), _worker(new Worker) {
    _thread->setObjectName(QStringLiteral("LibraryWatcher"));
    _worker->moveToThread(_thread);
    connect(_worker, &Worker::FolderChanged, this, &LibraryWatcher::FolderChanged);
    connect(_worker, &Worker::NotFullyWatched, this, &LibraryWatcher::NotFullyWatched);
    // Copying a series in changes its folder many times: one check once it settles.
    _settle.setSingleShot(true);
    _settle.setInterval(700);
    connect(&_settle, &QTimer::timeout, this, [this] {
        for (const QString& library : std::exchange(_changed, {}))
            emit CheckWanted(library);
    });
    _poll.setInterval(10000);
    connect(&_poll, &QTimer::timeout, this, [this] {
        for (const QString& library : _polled)
            emit CheckWanted(library);
    });
    connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start();
}

LibraryWatcher::~LibraryWatcher() {
    // Nobody waits for the thread: it ends as soon as it is free and frees itself.
    _worker->disconnect(this);
    connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    _thread->quit();
}

void LibraryWatcher::Watch(const QString& library, const QStringList& folders) {
    QMetaObject::invokeMethod(_worker, [worker = _worker, library, folders] { worker->Watch(library, folders); });
}

void LibraryWatcher::FolderChanged(const QString& library) {
    _changed.insert(library);
    _settle.start();
}

void LibraryWatcher::NotFullyWatched(const QString& library) {
    _polled.insert(library);
    if (!_poll.isActive())
        _poll.start();
}

void LibraryWatcher::Forget(const QString& library) {
    _changed.remove(library);
    _polled.remove(library);
    QMetaObject::invokeMethod(_worker, [worker = _worker, library] { worker->Forget(library); });
}

#include "LibraryWatcher.moc"
