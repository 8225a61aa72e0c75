#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace Velloran {
struct IndexedComic;
class LibraryIndex;
} // namespace Velloran

class LibraryBatchWriter;
struct LibraryScanState;

// Replays the index in the order the walk lists the folders, so the tree from the
// index is the tree a walk would build; or by series. Either way the rows are made
// as they are read, on the reading thread.
class LibraryIndexReplay {
public:
    LibraryIndexReplay(std::shared_ptr<LibraryScanState> scan, bool bySeries);

    // False when the index holds nothing for the library: it has never been read.
    bool Run(const QString& folder);

    // From this many folders a library is read by two threads, each half of the walk.
    static constexpr size_t FoldersForTwoReaders = 256;

private:
    // The walk's tree, the rows sorted into folders as they are read.
    void ByFolder(const Velloran::LibraryIndex& index, const std::string& key);
    // Series, then volume, then the comics by number in natural order; comics
    // without a series follow, directly under the library.
    void BySeries(const std::string& key, const std::vector<Velloran::IndexedComic>& comics, LibraryBatchWriter& writer);

    std::shared_ptr<LibraryScanState> _scan;
    bool _bySeries = false;
};
