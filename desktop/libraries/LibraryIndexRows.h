#pragma once

#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryText.h"

#include <QElapsedTimer>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velloran {
struct IndexedComicView;
struct ShownComic;
} // namespace Velloran

struct LibraryScanState;

// The rows of a library by folder, made from the index rows as they are read, in the
// order a walk lists them: a folder before what lies in it, its subfolders before its
// own comics, those by file name. The names are copied as the index holds them, bytes
// and UTF-8, and decoded only when shown. Names stored at an earlier start are taken as
// they are; the rest are worked out here and stored for the next start once the scan is done.
class LibraryIndexRows {
public:
    // `key` is the library folder as the index spells it.
    LibraryIndexRows(std::shared_ptr<LibraryScanState> scan, const std::string& key);
    ~LibraryIndexRows();

    // Takes the rows in the index's tree order (a folder's own comics before its subfolders').
    void Add(const Velloran::IndexedComicView& comic);
    // Sends what is left and ends the scan.
    void Finish();

private:
    struct Open {
        size_t length = 0;      // of its path, which `_path` starts with
        std::int32_t node = 0;  // the library is node 0
        size_t firstHeld = 0;   // its own comics in `_held`
        size_t heldText = 0;    // and where their bytes start in `_heldText`
    };
    // A folder's own comic, held until everything below the folder is in.
    struct Held {
        LibraryText::Span fileName, shown, folded;
        int kind = 0;
        int pages = 0;
        int rememberedPage = -1;
    };

    void Enter(std::string_view path);
    void Leave();
    void Added();
    void NewBatch();
    void Flush();

    std::shared_ptr<LibraryScanState> _scan;
    std::string _path; // of the innermost open folder
    std::vector<Open> _open;
    std::vector<Held> _held;
    LibraryText _heldText;
    LibraryScanBatchPointer _batch;
    QElapsedTimer _sinceFlush;
    std::int32_t _nextNode = 1;
    long _comics = 0;
    std::vector<Velloran::ShownComic> _toStore;
    std::string _utf8;
};
