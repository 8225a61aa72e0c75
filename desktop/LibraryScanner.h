#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DesktopSettings;
class QThreadPool;

// One folder or comic found by a library scan. Folders are reported only once a
// comic was found below them, always before their contents, so appending each
// entry to its parent in arrival order rebuilds the tree in listing order.
struct LibraryScanEntry {
    int id = 0;
    int parentId = -1; // -1: the library item itself
    bool folder = false;
    int comicType = 0;
    QString name;       // shown name
    QString foldedName; // name case-folded once, for the search
    QString path;
    int rememberedPage = -1; // -1: never opened
};

struct LibraryScanBatch {
    std::vector<LibraryScanEntry> entries;
    long comicsSoFar = 0;
};
using LibraryScanBatchPointer = std::shared_ptr<const LibraryScanBatch>;

// Walks one library folder on a background thread and reports what it finds in
// batches. Cancelling the future ends the walk at the next entry; nobody waits
// for it.
class LibraryScanner {
public:
    static QFuture<LibraryScanBatchPointer> Start(const QString& folder);

    // Tests use this to hold or disturb a scan: called on the scanning thread
    // before each folder is listed.
    static void SetFolderHook(std::function<void(const QString& folder)> hook);

    // The page the reader last showed for a comic, or none when it was never opened.
    static std::optional<int> RememberedPage(const DesktopSettings& settings, const QString& path);

private:
    static QThreadPool* Pool();
};
