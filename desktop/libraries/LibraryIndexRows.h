#pragma once

#include "libraries/LibraryBatchWriter.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velloran {
struct IndexedComicView;
} // namespace Velloran

struct LibraryScanState;

// The rows of a library by folder, made from the index rows as they are read, in the
// order a walk lists them: a folder before what lies in it, its subfolders before its
// own comics, those by file name. The names are copied as the index holds them, bytes
// and UTF-8, and decoded only when shown.
class LibraryIndexRows {
public:
    // `key` is the library folder as the index spells it.
    LibraryIndexRows(std::shared_ptr<LibraryScanState> scan, const std::string& key,
                     LibraryBatchWriter::Batches batches = LibraryBatchWriter::Batches::Sent);
    ~LibraryIndexRows();

    // Takes the rows in the walk's order, each placed at once.
    void Add(const Velloran::IndexedComicView& comic);
    // Sends what is left and ends the scan (held rows: keeps what is left).
    void Finish();
    // Sends the rows `later` held, the rest of the walk, after these.
    void Append(LibraryIndexRows& later) { _writer.SendAfter(later._writer); }
    bool Canceled() const { return _writer.Canceled(); }

private:
    struct Open {
        size_t length = 0;     // of its path, which `_path` starts with
        std::int32_t node = 0; // the library is node 0
    };

    void Enter(std::string_view path);
    void Leave();

    LibraryBatchWriter _writer;
    std::string _path; // of the innermost open folder
    std::vector<Open> _open;
};
