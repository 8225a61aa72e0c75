#pragma once

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibraryIndex.h"

class QThreadPool;

// The background comparison of a library folder with the index, and where the
// index lives. Checks run on threads of their own, so a slow or absent share
// holds only its own check, never the window or the other libraries' loads.
class LibraryCheck {
public:
    struct Outcome {
        bool missing = false;   // the library folder is not there (an unmounted share)
        bool changed = false;   // the comics the index holds changed
        bool cancelled = false;
        QStringList folders;    // every folder of the library as the index holds it now
        // What changed in folders that held comics before and still do, for the tree
        // to patch; `foldersChanged` when a folder came or went and the tree is built anew.
        struct FolderComics {
            QString folder;
            QStringList removed;                         // file names gone (or changed)
            std::vector<Velloran::IndexedComic> added;   // new or changed, as stored now
        };
        std::vector<FolderComics> comics;
        bool foldersChanged = false;
        long foldersStatted = 0;
        long foldersListed = 0;
    };

    // The index file in the program's data folder.
    static QString IndexFile();
    // The index's key of a library: its folder's path as the file system's bytes.
    static std::string Key(const QString& folder);

    // Quick (only folders whose time changed are read) or full; `cancel` ends it early;
    // `beforeOpen` hears each folder before it is read (tests hold or slow it).
    static QFuture<Outcome> Start(const QString& folder, bool full, std::shared_ptr<std::atomic<bool>> cancel,
                                  std::function<void(const QString&)> beforeOpen = {});
    // Reads ComicInfo.xml of the comics that are new or changed since it was last
    // read, a few at a time, into the index; the result counts those that had any.
    struct InfoFound {
        int count = 0; // comics that had a ComicInfo.xml
        // Path -> what the search reads of it, for the first few hundred of them.
        QHash<QString, QString> about;
        bool complete = true; // false when more comics had anything for the search
    };
    static QFuture<InfoFound> ReadInfo(const QString& folder, std::shared_ptr<std::atomic<bool>> cancel);
    // What the search reads of a comic's ComicInfo besides its name; empty when nothing.
    static QString About(const Velloran::IndexedComic& comic);
    static QString About(const Velloran::IndexedComicView& comic);
    // Drops a removed library's rows, in the background.
    static void Forget(const QString& folder);

    static QThreadPool* Pool();
    static QThreadPool* InfoPool();

private:
    // Reads the ComicInfo of each comic of `batch` into it; counts those that had any.
    static int ReadBatch(std::vector<Velloran::IndexedComic>& batch);
};
