#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The case-folded text the search looks through, one entry per comic of a library,
// kept in one block of characters: at 100,000 comics a string of its own per entry
// costs more in bookkeeping than the text itself.
class FoldedNames {
public:
    size_t size() const { return _spans.size(); }
    void reserve(size_t entries);
    void push_back(QStringView text);
    // The same from UTF-8, decoded straight into the block.
    void push_back_utf8(QByteArrayView text);
    // Every entry of `other` after those here.
    void append(const FoldedNames& other);
    void insert(size_t at, QStringView text);
    void erase(size_t at);
    // Replaces one entry; the old text is dropped when the block is next compacted.
    void set(size_t at, QStringView text);
    QStringView operator[](size_t at) const {
        const Span& span = _spans[at];
        return QStringView(_text.data() + span.offset, qsizetype(span.length));
    }
    // Gives back the room kept for growth once the entries are all in.
    void squeeze();

private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    Span Append(QStringView text);
    void CompactIfWasteful();

    std::vector<char16_t> _text;
    std::vector<Span> _spans;
    size_t _unused = 0; // characters of replaced or erased entries
};
