#pragma once

#include "LibraryIndex.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace Velloran {

// Compares a library folder on the disk with what the index holds for it. A
// quick check stats each indexed folder and lists only those whose time changed
// (plus folders new below them); a full check lists every folder. Hidden entries
// are left out, and a folder link that leads back to a folder above it is not
// followed.
class LibraryFolderCheck {
public:
    // The stored time of a folder changed too recently to trust its time.
    static constexpr std::int64_t RecentlyChanged = -1;
    // Threads that stat the known folders of a quick check at once (a share answers
    // each after a round trip); small libraries use one.
    static constexpr int StatThreads = 4;

    struct Result {
        std::vector<FolderListing> listings;  // folders read, to store
        std::vector<std::string> vanished;    // indexed folders that are gone
        bool rootMissing = false;             // the library folder itself is absent: nothing to store
        long foldersStatted = 0;
        long foldersListed = 0;
        bool cancelled = false;
        // True when storing the result changes what the index holds.
        bool Changes(const std::vector<IndexedComic>& indexed) const;
    };

    // `beforeOpen` is called with each folder before it is stat'ed or listed (tests
    // and benchmarks slow or disturb it), from several threads at once while a quick
    // check stats; `cancel` ends the check early when set.
    static Result Run(const std::string& root, const std::vector<IndexedFolder>& indexed, bool full,
                      const std::atomic<bool>* cancel = nullptr,
                      const std::function<void(const std::string&)>& beforeOpen = {});

    // Reads one folder; false when it cannot be opened.
    static bool List(const std::string& path, FolderListing& listing);
};

} // namespace Velloran
