#pragma once

#include <QString>

#include <cstdint>

// One row of the library tree: the library itself, a folder (or a series or volume)
// or a comic. Built on the scanning worker with its shown name already worked out;
// small on purpose, since a library of 100,000 comics keeps one per comic.
struct LibraryNode {
    enum class Kind : std::uint8_t { Library = 0, Folder = 1, Comic = 2, Gone = 3 };
    enum class ReadingState : std::uint8_t { Unread, InProgress, Finished };

    QString name;
    // A folder's path, or the folder a comic lies in (one shared copy for its comics).
    QString folder;
    QString fileName; // comics only
    std::int32_t parent = -1;
    std::int32_t row = 0;        // place under its parent while unfiltered
    std::int32_t childList = -1; // the library and folders: their list of children
    std::int32_t rememberedPage = -1; // -1: never opened
    std::int32_t pageCount = 0;       // 0: not known yet
    Kind kind = Kind::Comic;
    std::uint8_t comicType = 0;

    QString Path() const;
    bool IsAt(const QString& inFolder, const QString& name) const { return fileName == name && folder == inFolder; }
    ReadingState State() const;
};
