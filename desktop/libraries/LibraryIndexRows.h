#pragma once

#include "libraries/LibraryScanBatch.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace Velloran {
struct IndexedComic;
} // namespace Velloran

struct LibraryScanState;

// The rows of a library by folder, made from the index rows in the order a walk lists
// them: a folder before what lies in it, its subfolders before its own comics, those by
// file name. The thread reading the index only sorts the rows into folders; a worker of
// its own turns them into rows for the model meanwhile, chunk by chunk and in order.
// Names stored at an earlier start are taken as they are; the rest are worked out
// there and stored for the next start once the scan is done.
class LibraryIndexRows {
public:
    // `root` is the library folder as shown; `key` the same as the index spells it.
    LibraryIndexRows(std::shared_ptr<LibraryScanState> scan, const QString& root, const std::string& key);
    ~LibraryIndexRows();

    // Takes the rows in the index's tree order.
    void Add(Velloran::IndexedComic&& comic);
    // Hands on what is left; the worker finishes the scan.
    void Finish();

    struct Step {
        bool enter = false;
        std::string name; // entering: the folder's file name
        std::string path; // entering: the folder's path
        std::vector<Velloran::IndexedComic> comics; // leaving: the folder's own comics
    };
    class Builder;

private:
    void Leave();
    void Emit(Step step);
    void Hand(bool last);

    std::shared_ptr<LibraryScanState> _scan;
    std::shared_ptr<Builder> _builder;
    std::vector<std::string> _open;
    std::vector<std::vector<Velloran::IndexedComic>> _comics; // of each open folder
    std::vector<Step> _steps;
};
