#pragma once

#include "libraries/LibraryScanBuilder.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Lists the folders depth first, the way the panel shows them: no hidden
// entries, subfolders before comics, each sorted by name, links that lead back
// to a folder being listed left out. Hands the steps to the builder in chunks.
class LibraryFolderLister {
public:
    // `hook`, when set, is called before each folder is listed.
    LibraryFolderLister(std::shared_ptr<LibraryScanState> scan, std::function<void(const QString&)> hook);

    void Run(const QString& folder);

private:
    void Emit(LibraryWalkStep step);
    // Reads a folder's entries straight into a buffer kept for the whole walk: the
    // entry types come with them, so only links and unknown types cost a stat.
    bool List(int folder, std::vector<LibraryListed>& folders, std::vector<LibraryListed>& comics);
    static void Classify(int folder, const char* name, unsigned char type, std::vector<LibraryListed>& folders,
                         std::vector<LibraryListed>& comics);
    void Scan(int parent, const QByteArray& nativeName, const QString& directory, const QString& canonical,
              QSet<QString>& ancestors);
    bool Stopped() const { return _scan->promise.isCanceled(); }

    std::shared_ptr<LibraryScanState> _scan;
    std::function<void(const QString&)> _hook;
    std::vector<LibraryWalkStep> _steps;
    std::vector<char> _buffer;
};
