#include "libraries/FoldedNames.h"

#include <QStringDecoder>

#include <utility>

void FoldedNames::reserve(size_t entries) {
    _spans.reserve(entries);
    // About the length of a cleaned comic name.
    _text.reserve(entries * 16);
}

FoldedNames::Span FoldedNames::Append(QStringView text) {
    const Span span{std::uint32_t(_text.size()), std::uint32_t(text.size())};
    _text.insert(_text.end(), text.utf16(), text.utf16() + text.size());
    return span;
}

void FoldedNames::push_back(QStringView text) { _spans.push_back(Append(text)); }

void FoldedNames::push_back_utf8(QByteArrayView text) {
    // UTF-16 never takes more units than UTF-8 takes bytes.
    const size_t offset = _text.size();
    _text.resize(offset + size_t(text.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(_text.data() + offset), text);
    const auto length = size_t(end - reinterpret_cast<const QChar*>(_text.data() + offset));
    _text.resize(offset + length);
    _spans.push_back(Span{std::uint32_t(offset), std::uint32_t(length)});
}

void FoldedNames::append(const FoldedNames& other) {
    const auto base = std::uint32_t(_text.size());
    for (const Span& span : other._spans) {
        _spans.push_back(Span{base + span.offset, span.length});
    }
    _text.insert(_text.end(), other._text.begin(), other._text.end());
    _unused += other._unused;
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
    _text.shrink_to_fit();
    _spans.shrink_to_fit();
}

void FoldedNames::CompactIfWasteful() {
    if (_unused < 4096 || _unused * 2 < _text.size())
        return;
    std::vector<char16_t> text;
    text.reserve(_text.size() - _unused);
    for (Span& span : _spans) {
        const auto* from = _text.data() + span.offset;
        span.offset = std::uint32_t(text.size());
        text.insert(text.end(), from, from + span.length);
    }
    _text = std::move(text);
    _unused = 0;
}
