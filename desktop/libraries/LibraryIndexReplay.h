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
// index is the tree a walk would build, and the builder serves both.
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
    // A folder's own comics are held until it is left, after its subfolders, as a walk
    // lists them; folders holding no comic of their own are entered on the way down.
    void Place(const Velloran::IndexedComic& comic);
    void LeaveFolder();
    void Emit(LibraryWalkStep step);

    std::shared_ptr<LibraryScanState> _scan;
    bool _bySeries = false;
    struct OpenFolder {
        std::string path;
        std::vector<LibraryListed> comics;
    };
    std::vector<OpenFolder> _open;
    std::vector<LibraryWalkStep> _steps;
};
