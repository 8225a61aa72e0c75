/*
 * Watches library folders through inotify on a separate thread and turns bursts of events into
 * single requests to check a library. Watch and Forget queue a call to the Worker, which compares
 * the wanted folders with those it holds and adds or removes system watches. Events come back as
 * FolderChanged, which restarts a settle timer, while folders the system refuses lead to
 * NotFullyWatched and a slow poll. Both paths end in CheckWanted. The Worker's tables are used on
 * its own thread, and the two sets and timers on the owner's, so neither needs a lock.
 */
#include "libraries/LibraryWatcher.h"

#include "common/NativePath.h"

#include <QHash>
#include <QSocketNotifier>
#include <QThread>

#include <cstdint>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

// Straight on inotify: the toolkit's watcher checks each new path against a list of
// every path it watches, which at 10,000 folders took a core for seconds at each start.
class LibraryWatcher::Worker : public QObject {
    Q_OBJECT
public:
    ~Worker() override {
        if (_fd >= 0)
            close(_fd);
    }

    void Watch(const QString& library, const QStringList& folders) {
        // Made here, on the watching thread, which its notifier belongs to.
        if (_fd < 0 && !Open()) {
            // Without inotify a library with folders falls back to polling; an empty list, as
            // Forget passes, leaves nothing to report.
            if (!folders.isEmpty())
                emit NotFullyWatched(library);
            return;
        }
        const QSet<QString> wanted(folders.begin(), folders.end());
        QSet<QString>& watched = _folders[library];
        // Both lists are gathered first, because removing or inserting while walking the sets
        // would disturb the loops. A folder already held for another library stays with that one.
        QStringList gone, fresh;
        for (const QString& folder : watched)
            if (!wanted.contains(folder))
                gone.append(folder);
        for (const QString& folder : wanted)
            if (!watched.contains(folder) && !_libraryOf.contains(folder))
                fresh.append(folder);
        // Old watches go before new ones are added, so the places they free count towards the
        // limit.
        for (const QString& folder : gone) {
            watched.remove(folder);
            Unwatch(folder);
        }
        bool refused = false;
        for (const QString& folder : fresh) {
            // The same folder reached through a link shares one watch.
            const int watch = inotify_add_watch(_fd, NativePath::Encode(folder).constData(), Mask);
            if (watch < 0) {
                refused = true; // past the watch limit, or gone meanwhile
                continue;
            }
            // Recorded only once the watch exists: a refused folder stays out of the set and is
            // tried again at the next Watch.
            watched.insert(folder);
            _libraryOf.insert(folder, library);
            _watchOf.insert(folder, watch);
            _foldersOf[watch].append(folder);
        }
        if (refused)
            emit NotFullyWatched(library);
    }

    void Forget(const QString& library) { Watch(library, {}); }

signals:
    void FolderChanged(const QString& library);
    void NotFullyWatched(const QString& library);

private:
    // IN_CLOSE_WRITE reports a copied file when its writer closes it, not at every write.
    // IN_ONLYDIR makes the call fail for anything but a folder.
    static constexpr std::uint32_t Mask = IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                          IN_CLOSE_WRITE | IN_ONLYDIR;

    bool Open() {
        // Non-blocking, so that ReadEvents can read until nothing is left without holding up the
        // Watch calls queued on this thread.
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd < 0)
            return false;
        auto* notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Worker::ReadEvents);
        return true;
    }

    void Unwatch(const QString& folder) {
        _libraryOf.remove(folder);
        const auto found = _watchOf.constFind(folder);
        // ReadEvents has already dropped the entry if the system ended the watch itself.
        if (found == _watchOf.constEnd())
            return;
        const int watch = *found;
        _watchOf.erase(found);
        QStringList& sharing = _foldersOf[watch];
        sharing.removeOne(folder);
        // If two paths share watch 5, removing the first leaves it in place and removing the
        // second ends it. The IN_IGNORED this causes then finds no entry in _foldersOf and is
        // passed over.
        if (sharing.isEmpty()) {
            _foldersOf.remove(watch);
            inotify_rm_watch(_fd, watch);
        }
    }

    void ReadEvents() {
        // A set, so a hundred events in one library give one signal per round of reading.
        QSet<QString> changed;
        for (;;) {
            const ssize_t length = read(_fd, _buffer.data(), _buffer.size());
            if (length <= 0)
                break; // EAGAIN: all read
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(_buffer.data() + offset);
                // Events vary in length: a 16-byte header with a name field of 32 bytes moves the
                // offset on by 48.
                offset += ssize_t(sizeof(inotify_event) + event->len);
                // Events were lost: every library is compared with its folders.
                if (event->mask & IN_Q_OVERFLOW)
                    for (auto library = _folders.constBegin(); library != _folders.constEnd(); ++library)
                        changed.insert(library.key());
                // An overflow event carries watch -1 and ends here, as do late events of a watch
                // already removed.
                const auto folders = _foldersOf.constFind(event->wd);
                if (folders == _foldersOf.constEnd())
                    continue;
                for (const QString& folder : *folders)
                    changed.insert(_libraryOf.value(folder));
                // The folder itself went: the system dropped its watch.
                if (event->mask & IN_IGNORED) {
                    for (const QString& folder : *folders)
                        _watchOf.remove(folder);
                    // Erased last, since the loop above still reads the list through this
                    // iterator.
                    _foldersOf.erase(folders);
                }
            }
        }
        for (const QString& library : std::as_const(changed))
            if (!library.isEmpty())
                emit FolderChanged(library);
    }

    int _fd = -1;
    std::vector<char> _buffer = std::vector<char>(64 * 1024);
    QHash<QString, QSet<QString>> _folders;
    QHash<QString, QString> _libraryOf;
    QHash<QString, int> _watchOf;
    QHash<int, QStringList> _foldersOf;
};

LibraryWatcher::LibraryWatcher(QObject* parent) : QObject(parent), _thread(new QThread), _worker(new Worker) {
    _thread->setObjectName(QStringLiteral("LibraryWatcher"));
    _worker->moveToThread(_thread);
    connect(_worker, &Worker::FolderChanged, this, &LibraryWatcher::FolderChanged);
    connect(_worker, &Worker::NotFullyWatched, this, &LibraryWatcher::NotFullyWatched);
    // Copying a series in changes its folder many times: one check once it settles.
    _settle.setSingleShot(true);
    // Each change starts the wait again: changes at 0, 300 and 600 ms give one check at about 1300
    // ms.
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
    // Runs on the worker's thread in the order the calls were made; the lambda holds copies, so
    // the caller's arguments may go at once.
    QMetaObject::invokeMethod(_worker, [worker = _worker, library, folders] { worker->Watch(library, folders); });
}

void LibraryWatcher::FolderChanged(const QString& library) {
    _changed.insert(library);
    _settle.start();
}

void LibraryWatcher::NotFullyWatched(const QString& library) {
    // The library stays in this set until Forget takes it out. A running timer is left alone, so
    // repeated reports don't push the next check back.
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
