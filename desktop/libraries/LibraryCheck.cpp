#include "libraries/LibraryCheck.h"

#include "ComicFile.h"
#include "ComicInfo.h"
#include "LibraryFolderCheck.h"
#include "VByteArray.h"
#include "LibraryIndex.h"
#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "common/WorkerPool.h"
#include "common/NativePath.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void LogIndexProblem(const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); }

} // namespace

QString LibraryCheck::IndexFile() { return DesktopSettings::ConfigurationFolder() + QStringLiteral("LibraryIndex.sqlite"); }

std::string LibraryCheck::Key(const QString& folder) { return NativePath::Encode(QDir::cleanPath(folder)).toStdString(); }

QThreadPool* LibraryCheck::Pool() {
    // Two at a time: one share that answers slowly leaves a worker for the others.
    static QThreadPool* pool = WorkerPool::Create(2);
    return pool;
}

QFuture<LibraryCheck::Outcome> LibraryCheck::Start(const QString& folder, bool full,
                                                   std::shared_ptr<std::atomic<bool>> cancel,
                                                   std::function<void(const QString&)> beforeOpen) {
    const std::string key = Key(folder);
    const std::string file = QFile::encodeName(IndexFile()).toStdString();
    return QtConcurrent::run(Pool(), [key, file, full, cancel, hook = std::move(beforeOpen)] {
        Outcome outcome;
        const std::function<void(const std::string&)> beforeOpen =
            hook ? std::function<void(const std::string&)>(
                       [&hook](const std::string& path) { hook(NativePath::Decode(path)); })
                 : std::function<void(const std::string&)>();
        std::vector<Velloran::IndexedFolder> known;
        {
            Velloran::LibraryIndex index(file, LogIndexProblem);
            known = index.Folders(key);
        }
        // The disk is read without the index open, so a slow share never holds it.
        const auto result = Velloran::LibraryFolderCheck::Run(key, known, full, cancel.get(), beforeOpen);
        outcome.foldersStatted = result.foldersStatted;
        outcome.foldersListed = result.foldersListed;
        outcome.missing = result.rootMissing;
        outcome.cancelled = result.cancelled;
        Velloran::LibraryIndex index(file, LogIndexProblem);
        if (!result.cancelled && !result.rootMissing && (!result.listings.empty() || !result.vanished.empty())) {
            std::vector<Velloran::IndexedComic> before;
            for (const Velloran::FolderListing& listing : result.listings) {
                auto comics = index.ComicsIn(key, listing.path);
                before.insert(before.end(), std::make_move_iterator(comics.begin()), std::make_move_iterator(comics.end()));
            }
            outcome.changed = result.Changes(before);
            index.Apply(key, result.listings, result.vanished);
        }
        for (const Velloran::IndexedFolder& folder : index.Folders(key))
            outcome.folders.append(NativePath::Decode(folder.path));
        return outcome;
    });
}

QFuture<int> LibraryCheck::ReadInfo(const QString& folder, std::shared_ptr<std::atomic<bool>> cancel) {
    const std::string key = Key(folder);
    const std::string file = QFile::encodeName(IndexFile()).toStdString();
    return QtConcurrent::run(InfoPool(), [key, file, cancel] {
        Velloran::LibraryIndex index(file, LogIndexProblem);
        int found = 0;
        // Each batch is stored before the next is read, so a comic that cannot be read
        // is marked read too and never holds up the others.
        // The comics still to read are looked up a few thousand at a time (each look-up
        // goes through the library's rows) and stored sixteen at a time.
        for (;;) {
            std::vector<Velloran::IndexedComic> pending = index.ComicsWithoutInfo(key, 4096);
            if (pending.empty() || cancel->load())
                break;
            for (size_t start = 0; start < pending.size() && !cancel->load(); start += 16) {
                std::vector<Velloran::IndexedComic> batch(pending.begin() + long(start),
                                                          pending.begin() + long(std::min(start + 16, pending.size())));
                found += ReadBatch(batch);
                index.SetInfo(batch);
            }
        }
        return found;
    });
}

int LibraryCheck::ReadBatch(std::vector<Velloran::IndexedComic>& batch) {
    int found = 0;
    for (Velloran::IndexedComic& comic : batch) {
        comic.infoModified = comic.modified;
        try {
            // Opening lists the archive's directory; only the one entry is read.
            const auto opened = Velloran::ComicFile::OpenComicFile(comic.path.c_str());
            Velloran::VByteArray bytes;
            Velloran::ComicInfo info;
            if (!opened->GetComicInformation(bytes) ||
                !Velloran::ComicInfo::Parse(std::string(bytes.ConstData(), bytes.Size()), info))
                continue;
            comic.series = info.series;
            comic.number = info.number;
            comic.volume = info.volume;
            comic.title = info.title;
            comic.writer = info.writer;
            comic.publisher = info.publisher;
            comic.year = info.year;
            comic.manga = info.manga;
            comic.pages = info.pageCount;
            ++found;
        } catch (...) {
            // Damaged or unreadable: it keeps no metadata, and is not tried again until it changes.
        }
    }
    return found;
}

QThreadPool* LibraryCheck::InfoPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

void LibraryCheck::Forget(const QString& folder) {
    const std::string key = Key(folder);
    const std::string file = QFile::encodeName(IndexFile()).toStdString();
    Pool()->start([key, file] { Velloran::LibraryIndex(file, LogIndexProblem).RemoveLibrary(key); });
}
