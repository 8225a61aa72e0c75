/*
 * Keeps many texts as spans into one block of bytes. Replacing or erasing an entry leaves its old
 * bytes in the block and counts them in _unused; once enough are dead, the block is rebuilt from
 * the live spans.
 */
#include "libraries/FoldedNames.h"

#include <string.h>

void FoldedNames::reserve(size_t entries) {
    _spans.reserve(entries);
    // About the length of a cleaned comic name.
    _text.reserve(entries * 16);
}

void FoldedNames::push_back(QStringView text) { _spans.push_back(_text.AddUtf8(text)); }

void FoldedNames::push_back_utf8(QByteArrayView text) { _spans.push_back(_text.Add(text)); }

void FoldedNames::append(const FoldedNames& other) {
    // The base is where the other block's bytes now begin: with a base of 100, its span at 20
    // becomes 120.
    const std::uint32_t base = _text.Append(other._text);
    for (const Span& span : other._spans)
        _spans.push_back(Span{base + span.offset, span.length});
    _unused += other._unused;
}

bool FoldedNames::Contains(size_t at, QByteArrayView utf8) const {
    if (utf8.isEmpty())
        return true;
    const QByteArrayView text = _text.View(_spans[at]);
    return memmem(text.data(), size_t(text.size()), utf8.data(), size_t(utf8.size())) != nullptr;
}

void FoldedNames::insert(size_t at, QStringView text) { _spans.insert(_spans.begin() + long(at), _text.AddUtf8(text)); }

void FoldedNames::erase(size_t at) {
    _unused += _spans[at].length;
    _spans.erase(_spans.begin() + long(at));
    CompactIfWasteful();
}

void FoldedNames::set(size_t at, QStringView text) {
    _unused += _spans[at].length;
    _spans[at] = _text.AddUtf8(text);
    CompactIfWasteful();
}

void FoldedNames::squeeze() {
    _text.Squeeze();
    _spans.shrink_to_fit();
}

void FoldedNames::CompactIfWasteful() {
    // Waits for 4096 dead bytes that also make up half the block: 5000 of 9000 compacts, 5000 of
    // 12000 does not.
    if (_unused < 4096 || _unused * 2 < _text.size())
        return;
    LibraryText text;
    text.reserve(_text.size() - _unused);
    // Each span is read from the old block and pointed into the new one, so _text may be replaced
    // only after the loop.
    for (Span& span : _spans)
        span = text.Add(_text.View(span));
    _text = std::move(text);
    _unused = 0;
}
