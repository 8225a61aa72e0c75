/*
 * Stores strings end to end in one byte vector and hands out offset and length spans, which stay
 * good when the vector grows, while a View into it does not.
 */
#include "libraries/LibraryText.h"

#include "common/NativePath.h"

#include <QStringEncoder>

LibraryText::Span LibraryText::Add(QByteArrayView bytes) {
    const Span span{std::uint32_t(_bytes.size()), std::uint32_t(bytes.size())};
    _bytes.insert(_bytes.end(), bytes.data(), bytes.data() + bytes.size());
    return span;
}

LibraryText::Span LibraryText::AddUtf8(QStringView text) {
    // At most three bytes for each UTF-16 unit; encoded straight into the block.
    const size_t offset = _bytes.size();
    _bytes.resize(offset + size_t(text.size()) * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char* end = encoder.appendToBuffer(_bytes.data() + offset, text);
    // Cuts the unused room: é is one unit, gets three bytes and uses two.
    _bytes.resize(size_t(end - _bytes.data()));
    return Span{std::uint32_t(offset), std::uint32_t(_bytes.size() - offset)};
}

QString LibraryText::Utf8(Span span) const { return QString::fromUtf8(View(span)); }

QString LibraryText::Native(Span span) const {
    // Borrows the bytes without copying; they need to last only for the decoding.
    return NativePath::Decode(QByteArray::fromRawData(_bytes.data() + span.offset, qsizetype(span.length)));
}

QString LibraryText::Path(Span folder, Span file) const {
    const QString folderPath = Native(folder);
    if (file.length == 0)
        return folderPath;
    const QString name = Native(file);
    // The folder / already ends in a slash and must not get a second one.
    return folderPath.endsWith(QLatin1Char('/')) ? folderPath + name : folderPath + QLatin1Char('/') + name;
}

std::uint32_t LibraryText::Append(const LibraryText& other) {
    // With 300 bytes already here, a span at offset 10 of `other` is found at 310.
    const auto base = std::uint32_t(_bytes.size());
    _bytes.insert(_bytes.end(), other._bytes.begin(), other._bytes.end());
    return base;
}

void LibraryText::Squeeze() {
    // With 1000 bytes in use, a capacity of 1250 is kept and 1251 is shrunk.
    if (_bytes.capacity() > _bytes.size() + _bytes.size() / 4)
        _bytes.shrink_to_fit();
}
