#include "LibraryScanner.h"

#include "ComicFile.h"
#include "ComicUtilities.h"
#include "DesktopSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QMutex hookMutex;
std::function<void(const QString&)> folderHook;

// Batches small enough for the interface thread to add between two frames, and
// frequent enough that the tree and the count move while a slow disk is walked.
constexpr size_t BatchEntries = 512;
constexpr qint64 BatchMilliseconds = 100;

class Walk {
public:
    Walk(QPromise<LibraryScanBatchPointer>& promise)
        : _promise(promise) {
        _batch = std::make_shared<LibraryScanBatch>();
        _sinceFlush.start();
        QMutexLocker lock(&hookMutex);
        _hook = folderHook;
    }

    void Run(const QString& folder) {
        const QFileInfo root(folder);
        const QString canonical = root.canonicalFilePath();
        if (!root.isDir() || canonical.isEmpty())
            return;
        QSet<QString> ancestors{canonical};
        Scan(QDir::cleanPath(folder), canonical, -1, ancestors);
        Flush();
    }

private:
    struct PendingFolder {
        LibraryScanEntry entry;
        bool reported = false;
    };

    bool Cancelled() { return _promise.isCanceled(); }

    struct Listed {
        QString name;
        int comicType = 0;
        bool link = false;
    };

    // Lists a folder the way the panel shows it: no hidden entries, folders and
    // comic files apart, each sorted by name. The entry types come with the
    // listing, so only links and unknown types cost a stat.
    static bool List(const QString& folder, std::vector<Listed>& folders, std::vector<Listed>& comics) {
        const QByteArray native = QFile::encodeName(folder);
        DIR* dir = opendir(native.constData());
        if (!dir)
            return false;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            bool isDir = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            bool isLink = entry->d_type == DT_LNK;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                const QByteArray full = native + '/' + entry->d_name;
                struct stat target;
                if (stat(full.constData(), &target) != 0)
                    continue;
                isDir = S_ISDIR(target.st_mode);
                isFile = S_ISREG(target.st_mode);
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat self;
                    isLink = lstat(full.constData(), &self) == 0 && S_ISLNK(self.st_mode);
                }
            }
            if (isFile) {
                const char* dot = std::strrchr(entry->d_name, '.');
                const int comicType = Velloran::ComicFile::ClassifyFileExtension(dot ? dot + 1 : "");
                if (comicType == Velloran::ComicFile::ComicFileTypeZip || comicType == Velloran::ComicFile::ComicFileTypeRar)
                    comics.push_back({QFile::decodeName(entry->d_name), comicType, isLink});
            } else if (isDir) {
                folders.push_back({QFile::decodeName(entry->d_name), 0, isLink});
            }
        }
        closedir(dir);
        const auto byName = [](const Listed& a, const Listed& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(comics.begin(), comics.end(), byName);
        return true;
    }

    // The shown name: the name without its last suffix (a folder Vol.1 gives Vol), cleaned.
    static QString PrettyName(const QString& fileName) {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const std::string pretty = Velloran::ComicUtilities::GetPrettyComicName(
            (dot < 0 ? fileName : fileName.left(dot)).toUtf8().toStdString());
        return QString::fromUtf8(pretty.data(), qsizetype(pretty.size()));
    }

    void Scan(const QString& directory, const QString& canonical, int parentId, QSet<QString>& ancestors) {
        if (_hook)
            _hook(directory);
        // A folder that vanished or cannot be read lists nothing and so never shows.
        std::vector<Listed> folders, comics;
        if (!List(directory, folders, comics))
            return;
        const QString prefix = directory.endsWith('/') ? directory : directory + '/';
        const QString canonicalPrefix = canonical.endsWith('/') ? canonical : canonical + '/';
        for (const Listed& folder : folders) {
            if (Cancelled())
                return;
            const QString path = prefix + folder.name;
            // Only a link can lead back to a folder being scanned; resolving just
            // links keeps the walk from paying a full path resolution per folder.
            const QString childCanonical = folder.link ? QFileInfo(path).canonicalFilePath() : canonicalPrefix + folder.name;
            if (childCanonical.isEmpty() || ancestors.contains(childCanonical))
                continue;
            PendingFolder pending;
            pending.entry.id = _nextId++;
            pending.entry.parentId = parentId;
            pending.entry.folder = true;
            pending.entry.name = PrettyName(folder.name);
            pending.entry.path = path;
            _pending.push_back(std::move(pending));
            ancestors.insert(childCanonical);
            Scan(path, childCanonical, _pending.back().entry.id, ancestors);
            ancestors.remove(childCanonical);
            _pending.pop_back();
        }
        for (const Listed& file : comics) {
            if (Cancelled())
                return;
            ReportPendingFolders();
            LibraryScanEntry comic;
            comic.id = _nextId++;
            comic.parentId = parentId;
            comic.comicType = file.comicType;
            comic.name = PrettyName(file.name);
            comic.foldedName = comic.name.toCaseFolded();
            comic.path = prefix + file.name;
            comic.rememberedPage = LibraryScanner::RememberedPage(_settings, comic.path).value_or(-1);
            Add(std::move(comic));
            ++_comics;
        }
    }

    // A folder is reported with its first comic, so empty folders never reach the tree.
    void ReportPendingFolders() {
        for (PendingFolder& folder : _pending) {
            if (!folder.reported) {
                folder.reported = true;
                Add(folder.entry);
            }
        }
    }

    void Add(LibraryScanEntry entry) {
        _batch->entries.push_back(std::move(entry));
        if (_batch->entries.size() >= BatchEntries || _sinceFlush.elapsed() >= BatchMilliseconds)
            Flush();
    }

    void Flush() {
        if (_batch->entries.empty() || Cancelled())
            return;
        _batch->comicsSoFar = _comics;
        _promise.addResult(LibraryScanBatchPointer(std::move(_batch)));
        _batch = std::make_shared<LibraryScanBatch>();
        _sinceFlush.restart();
    }

    QPromise<LibraryScanBatchPointer>& _promise;
    const DesktopSettings _settings;
    std::function<void(const QString&)> _hook;
    std::shared_ptr<LibraryScanBatch> _batch;
    std::vector<PendingFolder> _pending;
    QElapsedTimer _sinceFlush;
    int _nextId = 0;
    long _comics = 0;
};

} // namespace

QThreadPool* LibraryScanner::Pool() {
    // One scan at a time, away from the shared pool that page loading uses; owned by
    // the application so that at exit it only waits for a walk already cancelled.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(1);
        return created;
    }();
    return pool;
}

QFuture<LibraryScanBatchPointer> LibraryScanner::Start(const QString& folder) {
    return QtConcurrent::run(Pool(), [folder](QPromise<LibraryScanBatchPointer>& promise) {
        Walk walk(promise);
        walk.Run(folder);
    });
}

void LibraryScanner::SetFolderHook(std::function<void(const QString& folder)> hook) {
    QMutexLocker lock(&hookMutex);
    folderHook = std::move(hook);
}

std::optional<int> LibraryScanner::RememberedPage(const DesktopSettings& settings, const QString& path) {
    return settings.ComicPage(path);
}
