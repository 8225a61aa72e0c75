#include "libraries/FoldedNames.h"

#include <QStringEncoder>

#include <string.h>

void FoldedNames::reserve(size_t entries) {
    _spans.reserve(entries);
    // About the length of a cleaned comic name.
    _text.reserve(entries * 16);
}

FoldedNames::Span FoldedNames::Append(QByteArrayView utf8) {
    const Span span{std::uint32_t(_text.size()), std::uint32_t(utf8.size())};
    _text.insert(_text.end(), utf8.data(), utf8.data() + utf8.size());
    return span;
}

FoldedNames::Span FoldedNames::Append(QStringView text) {
    // At most three bytes for each UTF-16 unit; encoded straight into the block.
    const size_t offset = _text.size();
    _text.resize(offset + size_t(text.size()) * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char* end = encoder.appendToBuffer(_text.data() + offset, text);
    _text.resize(size_t(end - _text.data()));
    return Span{std::uint32_t(offset), std::uint32_t(_text.size() - offset)};
}

void FoldedNames::push_back(QStringView text) { _spans.push_back(Append(text)); }

void FoldedNames::push_back_utf8(QByteArrayView text) { _spans.push_back(Append(text)); }

void FoldedNames::append(const FoldedNames& other) {
    const auto base = std::uint32_t(_text.size());
    for (const Span& span : other._spans)
        _spans.push_back(Span{base + span.offset, span.length});
    _text.insert(_text.end(), other._text.begin(), other._text.end());
    _unused += other._unused;
}

bool FoldedNames::Contains(size_t at, QByteArrayView utf8) const {
    const Span& span = _spans[at];
    if (utf8.isEmpty())
        return true;
    return memmem(_text.data() + span.offset, span.length, utf8.data(), size_t(utf8.size())) != nullptr;
}

void FoldedNames::insert(size_t at, QStringView text) { _spans.insert(_spans.begin() + long(at), Append(text)); }

void FoldedNames::erase(size_t at) {
    _unused += _spans[at].length;
    _spans.erase(_spans.begin() + long(at));
    CompactIfWasteful();
}

void FoldedNames::set(size_t at, QStringView text) {
    _unused += _spans[at].length;
    _spans[at] = Append(text);
    CompactIfWasteful();
}

void FoldedNames::squeeze() {
    if (_text.capacity() > _text.size() + _text.size() / 4)
        _text.shrink_to_fit();
    _spans.shrink_to_fit();
}

void FoldedNames::CompactIfWasteful() {
    if (_unused < 4096 || _unused * 2 < _text.size())
        return;
    std::vector<char> text;
    text.reserve(_text.size() - _unused);
    for (Span& span : _spans) {
        const char* from = _text.data() + span.offset;
        span.offset = std::uint32_t(text.size());
        text.insert(text.end(), from, from + span.length);
    }
    _text = std::move(text);
    _unused = 0;
}
