#pragma once

#include "libraries/LibraryText.h"

#include <cstdint>

// One row of the library tree: the library itself, a folder (or a series or volume)
// or a comic. Its names are spans of the bytes of the rows that hold it (LibraryText),
// decoded only when shown; small on purpose, since a library of 100,000 comics keeps
// one per comic.
struct LibraryNode {
    enum class Kind : std::uint8_t { Library = 0, Folder = 1, Comic = 2, Gone = 3 };
    enum class ReadingState : std::uint8_t { Unread, InProgress, Finished };

    // The shown name as UTF-8; for a folder of the disk, its file name, cleaned when shown.
    LibraryText::Span name;
    LibraryText::Span fileName; // comics only, the file system's bytes
    // A folder's path, or the folder a comic lies in (its comics share the bytes).
    LibraryText::Span folder;
    std::int32_t parent = -1;
    std::int32_t row = 0;        // place under its parent while unfiltered
    std::int32_t childList = -1; // the library and folders: their list of children
    std::int32_t rememberedPage = -1; // -1: never opened
    std::int32_t pageCount = 0;       // 0: not known yet
    Kind kind = Kind::Comic;
    std::uint8_t comicType = 0;
    // A folder of the disk whose name is cleaned of issue and volume spellings when
    // shown; a series or volume shows as named.
    bool cleanedName = false;

    ReadingState State() const;
    void Shift(std::uint32_t offset) {
        name.offset += offset;
        fileName.offset += offset;
        folder.offset += offset;
    }
};
