#pragma once

#include "libraries/LibraryScanBuilder.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace Velloran {
struct IndexedComic;
}

// Replays the index in the order the walk lists the folders, so the tree from the
// index is the tree a walk would build. By folder the rows are made as they are read;
// by series the listing goes through the builder, as a walk's does.
class LibraryIndexReplay {
public:
    LibraryIndexReplay(std::shared_ptr<LibraryScanState> scan, bool bySeries);

    // False when the index holds nothing for the library: it has never been read.
    bool Run(const QString& folder);

private:
    // Series, then volume, then the comics by number in natural order; comics
    // without a series follow, directly under the library.
    void BySeries(const QString& root, const std::vector<Velloran::IndexedComic>& comics);
    // `ownFolder`: grouped by series, so the comic names the folder it lies in.
    static LibraryListed FromIndex(const Velloran::IndexedComic& comic, bool ownFolder);
    void Emit(LibraryWalkStep step);

    std::shared_ptr<LibraryScanState> _scan;
    bool _bySeries = false;
    std::vector<LibraryWalkStep> _steps;
};
