/*
 * Finds what changed below a library folder by comparing the folders' modification times with the
 * indexed ones and reading again those that differ. Run takes one of two ways: a recursive walk
 * from the root for a full check or an empty index, otherwise a stat of the known folders by a few
 * threads, followed by a pass over them in path order on the calling thread. Both ways gather
 * listings and vanished paths in one Result, which Walk holds by reference and marks when
 * cancelled. Nothing here writes to the index; the caller stores the Result.
 */
#include "LibraryFolderCheck.h"

#include "ComicFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <limits>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Velloran {

namespace {

using Identity = std::pair<dev_t, ino_t>;

// Follows links, so a link to a folder counts as a folder. `info` may be unfilled when this
// returns false.
bool FolderStat(const std::string& path, struct stat& info) {
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The cast comes before the multiplication so that it is done in 64 bits: 1 s and 5 ns give
// 1000000005.
std::int64_t Nanoseconds(const struct timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A folder's time moves in steps of the kernel's clock tick, so a change within
// the same tick as the listing would leave it as it was: a folder changed moments
// before it was read is stored as unknown, and read again by the next check.
std::int64_t StoredTime(const struct timespec& modified) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: a folder changed at 100.9 and read at 102.1 gives 2 and keeps
    // its time, while one read at 101.9 gives 1 and is stored as RecentlyChanged. A time in the
    // future gives a negative difference and is stored as unknown too.
    return now.tv_sec - modified.tv_sec < 2 ? LibraryFolderCheck::RecentlyChanged : Nanoseconds(modified);
}

// Carries the result, the cancel flag and the callback through the recursion. It holds references
// to the result and the callback, so both must outlive it, as they do in Run.
class Walk {
public:
    Walk(LibraryFolderCheck::Result& result, const std::atomic<bool>* cancel,
         const std::function<void(const std::string&)>& beforeOpen)
        : _result(result), _cancel(cancel), _beforeOpen(beforeOpen) {}

    // Once the flag has been seen set, the result stays cancelled. This writes to the shared
    // result, so it belongs to the thread that runs the check; the stat threads in FolderTimes
    // read the flag themselves.
    bool Cancelled() const {
        if (_cancel && _cancel->load(std::memory_order_relaxed))
            _result.cancelled = true;
        return _result.cancelled;
    }

    void Before(const std::string& path) const {
        if (_beforeOpen)
            _beforeOpen(path);
    }

    // Lists `path` and everything below it; `ancestors` are the folders above it.
    void Everything(const std::string& path, std::set<Identity>& ancestors) {
        if (Cancelled())
            return;
        Before(path);
        struct stat info;
        if (!FolderStat(path, info))
            return;
        // Links can give one folder several paths, so device and inode identify it. Only the
        // folders above the current one are compared: two links side by side to the same folder
        // are both listed, while a link back to an ancestor ends here.
        const Identity self{info.st_dev, info.st_ino};
        if (ancestors.count(self))
            return;
        FolderListing listing;
        ++_result.foldersListed;
        // A folder that cannot be opened leaves no listing, so a full check reports it as vanished
        // if the index knows it.
        if (!LibraryFolderCheck::List(path, listing))
            return;
        // Copied because the listing is moved away next, and the recursion appends to the same
        // vector, which may move its elements.
        const std::vector<std::string> subfolders = listing.subfolders;
        _result.listings.push_back(std::move(listing));
        ancestors.insert(self);
        for (const std::string& name : subfolders)
            Everything(LibraryIndex::Join(path, name), ancestors);
        // Leaves the set as it was found, so that a sibling is checked against its own ancestors
        // only.
        ancestors.erase(self);
    }

    // The folders from the root down to `path`'s parent, to guard a new subtree.
    static std::set<Identity> AncestorsOf(const std::string& root, const std::string& path) {
        // For root "/a" and path "/a/b/c" this collects "/a/b" and "/a". The size test ends the
        // climb when the path is not below the root, and "/" needs its own stop because it is its
        // own parent.
        std::set<Identity> ancestors;
        for (std::string folder = LibraryIndex::Parent(path); folder.size() >= root.size();
             folder = LibraryIndex::Parent(folder)) {
            struct stat info;
            if (FolderStat(folder, info))
                ancestors.insert({info.st_dev, info.st_ino});
            if (folder == root || folder == "/")
                break;
        }
        return ancestors;
    }

private:
    LibraryFolderCheck::Result& _result;
    const std::atomic<bool>* _cancel;
    const std::function<void(const std::string&)>& _beforeOpen;
};

// Also stays in the slots that were not reached before a cancel. Run checks for cancellation
// before it uses a time, so the flag must remain set until Run returns, or those folders would be
// taken for vanished.
constexpr std::int64_t Absent = std::numeric_limits<std::int64_t>::min();

// Each known folder's time, or Absent. On a share every stat waits for an answer, so
// a few threads ask at once; a local disk answers at once and gains little from them.
std::vector<std::int64_t> FolderTimes(const std::map<std::string, std::int64_t>& known, const Walk& walk,
                                      const std::atomic<bool>* cancel) {
    std::vector<const std::string*> paths;
    paths.reserve(known.size());
    for (const auto& entry : known)
        paths.push_back(&entry.first);
    std::vector<std::int64_t> times(paths.size(), Absent);
    // Hands each index to one thread, so no two threads write the same slot of `times` and no lock
    // is needed. The joins below make the slots visible to the caller.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            walk.Before(*paths[i]);
            struct stat info;
            if (FolderStat(*paths[i], info))
                times[i] = Nanoseconds(info.st_mtim);
        }
    };
    constexpr size_t FoldersPerThread = 64;
    // The calling thread works too, so there are at most three helpers: 63 folders give none, 130
    // give two and 1000 give three.
    const size_t helpers = std::min<size_t>(LibraryFolderCheck::StatThreads - 1, paths.size() / FoldersPerThread);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return times;
}

// The byte after the prefix must be a separator unless the folder ends in one: "/a/bc" is not
// below "/a/b". A folder is not below itself, and `folder` must not be empty.
bool IsBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

} // namespace

bool LibraryFolderCheck::List(const std::string& path, FolderListing& listing) {
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    // The time is taken before the entries are read. A change made during the reading then leaves
    // a newer time on the disk than the one stored, and the next check lists the folder again.
    struct stat own;
    if (fstat(folder, &own) != 0) {
        close(folder);
        return false;
    }
    // From here the descriptor belongs to the stream and closedir closes it; it is closed by hand
    // only when fdopendir fails.
    DIR* entries = fdopendir(folder);
    if (!entries) {
        close(folder);
        return false;
    }
    listing.path = path;
    listing.modified = StoredTime(own.st_mtim);
    while (const dirent* entry = readdir(entries)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        // A link may lead to a folder, and some file systems do not report types, so both need the
        // stat below.
        const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        const char* dot = std::strrchr(name, '.');
        const int kind = ComicFile::ClassifyFileExtension(dot ? dot + 1 : "");
        if (kind == ComicFile::ComicFileTypeUnknown && !maybeFolder)
            continue;
        // Comics need their size and time; folders only when the type is not given.
        struct stat info;
        // A folder whose name carries a comic extension does not take this short way; the stat
        // below finds that it is a folder and puts it among the subfolders.
        if (entry->d_type == DT_DIR && kind == ComicFile::ComicFileTypeUnknown) {
            listing.subfolders.emplace_back(name);
            continue;
        }
        // Follows links, so a linked comic gets its target's size and time. A link that leads
        // nowhere fails here and is left out.
        if (fstatat(folder, name, &info, 0) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            listing.subfolders.emplace_back(name);
        else if (S_ISREG(info.st_mode) && kind != ComicFile::ComicFileTypeUnknown)
            listing.comics.push_back(ListedComic{name, std::int64_t(info.st_size), Nanoseconds(info.st_mtim), kind});
    }
    closedir(entries);
    // readdir promises no order, so sorting makes two readings of an unchanged folder give the
    // same listing.
    std::sort(listing.subfolders.begin(), listing.subfolders.end());
    std::sort(listing.comics.begin(), listing.comics.end(),
              [](const ListedComic& a, const ListedComic& b) { return a.name < b.name; });
    return true;
}

LibraryFolderCheck::Result LibraryFolderCheck::Run(const std::string& root, const std::vector<IndexedFolder>& indexed,
                                                   bool full, const std::atomic<bool>* cancel,
                                                   const std::function<void(const std::string&)>& beforeOpen) {
    Result result;
    Walk walk(result, cancel, beforeOpen);
    walk.Before(root);
    struct stat rootInfo;
    if (!FolderStat(root, rootInfo)) {
        // An unmounted share or a disk not plugged in: what the index knows stays.
        result.rootMissing = true;
        return result;
    }
    std::map<std::string, std::int64_t> known;
    for (const IndexedFolder& folder : indexed)
        known.emplace(folder.path, folder.modified);

    // With nothing indexed there are no times to compare, so a first check is a full one whatever
    // `full` says.
    if (full || known.empty()) {
        std::set<Identity> ancestors;
        walk.Everything(root, ancestors);
        if (result.cancelled)
            return result;
        std::set<std::string> seen;
        for (const FolderListing& listing : result.listings)
            seen.insert(listing.path);
        // Reached only after a complete walk: after a cancelled one, folders not yet read would
        // pass for vanished.
        for (const auto& [path, modified] : known)
            if (!seen.count(path))
                result.vanished.push_back(path);
        return result;
    }

    const std::vector<std::int64_t> times = FolderTimes(known, walk, cancel);
    result.foldersStatted = long(known.size());
    // Folders in path order: a vanished folder comes before everything below it.
    std::string gone;
    // Counts along with the loop. FolderTimes went through the same map in the same order, so
    // times[position] belongs to this path.
    size_t position = 0;
    for (const auto& [path, modified] : known) {
        const std::int64_t time = times[position++];
        if (walk.Cancelled())
            return result;
        // Saves reporting folders that the removal of `gone` covers anyway. Since "a b" sorts
        // between "a" and "a/b", `gone` can move on to "a b", and then "a/b" is reported by
        // itself.
        if (!gone.empty() && IsBelow(path, gone))
            continue;
        if (time == Absent) {
            result.vanished.push_back(path);
            gone = path;
            continue;
        }
        // A stored RecentlyChanged is -1 and differs from a present-day folder time, so such a
        // folder goes on to be listed.
        if (time == modified)
            continue;
        FolderListing listing;
        ++result.foldersListed;
        if (!List(path, listing)) {
            result.vanished.push_back(path);
            gone = path;
            continue;
        }
        // Subfolders the index does not know are read whole; ones it knows that
        // are no longer listed are gone.
        std::set<std::string> listed;
        for (const std::string& name : listing.subfolders) {
            const std::string child = LibraryIndex::Join(path, name);
            listed.insert(child);
            // A known child is left to its own turn in this loop, because a change inside it does
            // not alter the time of its parent. The ancestors are looked up afresh, since this
            // pass did not walk down to the child.
            if (!known.count(child)) {
                std::set<Identity> ancestors = Walk::AncestorsOf(root, child);
                walk.Everything(child, ancestors);
            }
        }
        for (auto child = known.upper_bound(path); child != known.end() && IsBelow(child->first, path); ++child)
            if (LibraryIndex::Parent(child->first) == path && !listed.count(child->first))
                result.vanished.push_back(child->first);
        result.listings.push_back(std::move(listing));
    }
    return result;
}

bool LibraryFolderCheck::Result::Changes(const std::vector<IndexedComic>& indexed) const {
    if (!vanished.empty())
        return true;
    // Folder times are not compared: a listing that brings only a new time, or a new folder
    // without comics, does not count. For a folder the index does not know, the lookup below gives
    // an empty list, so each comic in it counts as added.
    std::unordered_map<std::string, std::vector<IndexedComic>> byFolder;
    for (const IndexedComic& comic : indexed)
        byFolder[comic.folder].push_back(comic);
    for (const FolderListing& listing : listings)
        if (!LibraryIndex::Difference(byFolder[listing.path], listing).Empty())
            return true;
    return false;
}

} // namespace Velloran
