#pragma once

#include "libraries/LibraryText.h"

#include <QByteArrayView>
#include <QStringView>

#include <vector>

// The case-folded text the search looks through, one entry per comic of a library,
// kept as UTF-8 in one block of bytes: at 100,000 comics a string of its own per entry
// costs more in bookkeeping than the text itself, and the index stores it as UTF-8.
// Both sides of a search are folded alike, so a match of the bytes is a match of the
// characters, whatever the script.
class FoldedNames {
public:
    size_t size() const { return _spans.size(); }
    void reserve(size_t entries);
    void push_back(QStringView text);
    // The same already as UTF-8, copied as it is.
    void push_back_utf8(QByteArrayView text);
    // Every entry of `other` after those here.
    void append(const FoldedNames& other);
    void insert(size_t at, QStringView text);
    void erase(size_t at);
    // Replaces one entry; the old text is dropped when the block is next compacted.
    void set(size_t at, QStringView text);
    QByteArrayView operator[](size_t at) const { return _text.View(_spans[at]); }
    // Whether entry `at` holds `utf8`, which is folded as the entries are.
    bool Contains(size_t at, QByteArrayView utf8) const;
    // Gives back the room kept for growth once the entries are all in.
    void squeeze();

private:
    using Span = LibraryText::Span;
    void CompactIfWasteful();

    LibraryText _text;
    std::vector<Span> _spans;
    size_t _unused = 0; // bytes of replaced or erased entries
};
