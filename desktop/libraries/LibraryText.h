#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The names and paths of a library's rows as bytes in one block: file names and
// folders as the file system spells them, shown names as UTF-8. Rows are made on a
// worker by copying bytes, and a name becomes a QString only when the view asks for it.
class LibraryText {
public:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    Span Add(QByteArrayView bytes);
    Span AddUtf8(QStringView text);
    QByteArrayView View(Span span) const {
        return QByteArrayView(_bytes.data() + span.offset, qsizetype(span.length));
    }
    QString Utf8(Span span) const;
    // File system bytes, names that are not UTF-8 kept without loss.
    QString Native(Span span) const;
    // A comic's path from its folder and file name.
    QString Path(Span folder, Span file) const;

    size_t size() const { return _bytes.size(); }
    void reserve(size_t bytes) { _bytes.reserve(bytes); }
    // Drops every byte from `size` on; spans there are gone.
    void Truncate(size_t size) { _bytes.resize(size); }
    // Appends `other`; its spans are then the same plus the offset returned.
    std::uint32_t Append(const LibraryText& other);
    // Gives back room kept for growth when it is much.
    void Squeeze();

private:
    std::vector<char> _bytes;
};
