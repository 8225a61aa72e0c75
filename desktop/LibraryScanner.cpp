#include "LibraryScanner.h"

#include "ComicFile.h"
#include "ComicUtilities.h"
#include "DesktopComicUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QMutex hookMutex;
std::function<void(const QString&)> folderHook;

QString PrettyName(const QFileInfo& entry) {
    const std::string pretty =
        Velloran::ComicUtilities::GetPrettyComicName(entry.completeBaseName().toUtf8().toStdString());
    return QString::fromUtf8(pretty.data(), qsizetype(pretty.size()));
}

// Batches small enough for the interface thread to add between two frames, and
// frequent enough that the tree and the count move while a slow disk is walked.
constexpr size_t BatchEntries = 1024;
constexpr qint64 BatchMilliseconds = 100;

class Walk {
public:
    Walk(QPromise<LibraryScanBatchPointer>& promise)
        : _promise(promise),
          _settings(QSettings::UserScope, DesktopComicUtilities::CompanyName, DesktopComicUtilities::ApplicationName) {
        _batch = std::make_shared<LibraryScanBatch>();
        _sinceFlush.start();
        QMutexLocker lock(&hookMutex);
        _hook = folderHook;
    }

    void Run(const QString& folder) {
        const QDir root(folder);
        const QString canonical = root.canonicalPath();
        if (!root.exists() || canonical.isEmpty())
            return;
        QSet<QString> ancestors{canonical};
        Scan(root, canonical, -1, ancestors);
        Flush();
    }

private:
    struct PendingFolder {
        LibraryScanEntry entry;
        bool reported = false;
    };

    bool Cancelled() { return _promise.isCanceled(); }

    void Scan(const QDir& directory, const QString& canonical, int parentId, QSet<QString>& ancestors) {
        if (_hook)
            _hook(directory.path());
        // A folder that vanished or cannot be read lists nothing and so never shows.
        const QFileInfoList entries =
            directory.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
        const QString canonicalPrefix = canonical.endsWith('/') ? canonical : canonical + '/';
        for (const QFileInfo& entry : entries) {
            if (Cancelled())
                return;
            if (entry.isFile()) {
                const int comicType = Velloran::ComicFile::ClassifyFileExtension(entry.suffix().toUtf8().constData());
                if (comicType != Velloran::ComicFile::ComicFileTypeZip &&
                    comicType != Velloran::ComicFile::ComicFileTypeRar)
                    continue;
                ReportPendingFolders();
                LibraryScanEntry comic;
                comic.id = _nextId++;
                comic.parentId = parentId;
                comic.comicType = comicType;
                comic.name = PrettyName(entry);
                comic.foldedName = comic.name.toCaseFolded();
                comic.path = entry.filePath();
                comic.rememberedPage = LibraryScanner::RememberedPage(_settings, comic.path).value_or(-1);
                Add(std::move(comic));
                ++_comics;
            } else if (entry.isDir()) {
                // Only a link can lead back to a folder being scanned; resolving just
                // links keeps the walk from paying a full path resolution per folder.
                const QString childCanonical =
                    entry.isSymLink() ? entry.canonicalFilePath() : canonicalPrefix + entry.fileName();
                if (childCanonical.isEmpty() || ancestors.contains(childCanonical))
                    continue;
                PendingFolder pending;
                pending.entry.id = _nextId++;
                pending.entry.parentId = parentId;
                pending.entry.folder = true;
                pending.entry.name = PrettyName(entry);
                pending.entry.path = entry.filePath();
                _pending.push_back(std::move(pending));
                ancestors.insert(childCanonical);
                Scan(QDir(entry.filePath()), childCanonical, _pending.back().entry.id, ancestors);
                ancestors.remove(childCanonical);
                _pending.pop_back();
            }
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
    QSettings _settings;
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

std::optional<int> LibraryScanner::RememberedPage(QSettings& settings, const QString& path) {
    QString mangled = path;
    mangled.replace(QLatin1Char(' '), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QVariant page = settings.value(QStringLiteral("PageMemory/%1").arg(mangled));
    if (!page.isValid())
        return std::nullopt;
    return page.toInt();
}
