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
#include "reading/ComicMemory.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <set>
#include <unordered_map>

namespace {

void LogIndexProblem(const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); }

// Comics new to the index take the pages the page memory kept for them (read before
// they were in a library, or before there was an index), in one pass over the store.
void AdoptRememberedPages(Velloran::LibraryIndex& index, const std::vector<std::string>& added) {
    if (added.empty())
        return;
    const ComicMemory::RememberedPages remembered = ComicMemory::ReadAllPages();
    if (remembered.byPath.isEmpty() && remembered.byLegacyKey.isEmpty())
        return;
    std::vector<std::pair<std::string, int>> pages;
    for (const std::string& path : added)
        if (const auto page = remembered.PageOf(NativePath::Decode(path)))
            pages.emplace_back(path, *page);
    index.AdoptPages(pages);
}

// Folder by folder, what the tree must take out and put in; a folder that came or went
// (one with comics the tree never showed) leaves that to a new tree.
void DescribeChanges(const Velloran::LibraryIndex& index, const std::string& key,
                     const std::vector<Velloran::IndexedFolder>& known, const std::vector<Velloran::IndexedComic>& before,
                     const Velloran::LibraryFolderCheck::Result& result, LibraryCheck::Outcome& outcome) {
    outcome.foldersChanged = !result.vanished.empty();
    std::set<std::string> knownFolders;
    for (const Velloran::IndexedFolder& folder : known)
        knownFolders.insert(folder.path);
    std::unordered_map<std::string, std::vector<Velloran::IndexedComic>> beforeByFolder;
    for (const Velloran::IndexedComic& comic : before)
        beforeByFolder[comic.folder].push_back(comic);
    for (const Velloran::FolderListing& listing : result.listings) {
        const std::vector<Velloran::IndexedComic>& had = beforeByFolder[listing.path];
        const Velloran::FolderDifference difference = Velloran::LibraryIndex::Difference(had, listing);
        if (difference.Empty())
            continue;
        if (!knownFolders.count(listing.path) || had.empty()) {
            outcome.foldersChanged = true;
            return;
        }
        LibraryCheck::Outcome::FolderComics change;
        change.folder = NativePath::Decode(listing.path);
        for (const std::string& path : difference.removed)
            change.removed << NativePath::Decode(path.substr(path.find_last_of('/') + 1));
        std::set<std::string> added;
        for (const Velloran::ListedComic& comic : difference.added)
            added.insert(Velloran::LibraryIndex::Join(listing.path, comic.name));
        for (Velloran::IndexedComic& comic : index.ComicsIn(key, listing.path))
            if (added.count(comic.path))
                change.added.push_back(std::move(comic));
        outcome.comics.push_back(std::move(change));
    }
}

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
            AdoptRememberedPages(index, index.Apply(key, result.listings, result.vanished));
            if (outcome.changed)
                DescribeChanges(index, key, known, before, result, outcome);
        }
        for (const Velloran::IndexedFolder& folder : index.Folders(key))
            outcome.folders.append(NativePath::Decode(folder.path));
        return outcome;
    });
}

QFuture<LibraryCheck::InfoFound> LibraryCheck::ReadInfo(const QString& folder, std::shared_ptr<std::atomic<bool>> cancel) {
    const std::string key = Key(folder);
    const std::string file = QFile::encodeName(IndexFile()).toStdString();
    return QtConcurrent::run(InfoPool(), [key, file, cancel] {
        Velloran::LibraryIndex index(file, LogIndexProblem);
        InfoFound found;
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
                found.count += ReadBatch(batch);
                index.SetInfo(batch);
                // A few new comics change only what the search reads; many, the tree is built again.
                for (const Velloran::IndexedComic& comic : batch) {
                    const QString about = About(comic);
                    if (about.isEmpty())
                        continue;
                    if (found.about.size() < 256)
                        found.about.insert(NativePath::Decode(comic.path), about);
                    else
                        found.complete = false;
                }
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
            const auto opened = Velloran::ComicFile::OpenComicFile(comic.path.c_str(), Velloran::PageOrderNatural); // only its ComicInfo is read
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

QString LibraryCheck::About(const Velloran::IndexedComic& comic) {
    return About(Velloran::ViewOf(comic));
}

QString LibraryCheck::About(const Velloran::IndexedComicView& comic) {
    QStringList parts;
    for (const std::string_view field : {comic.series, comic.title, comic.writer, comic.publisher})
        if (!field.empty())
            parts << QString::fromUtf8(field.data(), qsizetype(field.size()));
    if (comic.year > 0)
        parts << QString::number(comic.year);
    return parts.join(QLatin1Char('\n'));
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
