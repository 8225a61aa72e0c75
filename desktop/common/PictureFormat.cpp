/*
 * Matches a picture's first bytes against four signatures and, on a match, pins the image reader
 * to that one decoder.
 */
#include "common/PictureFormat.h"

#include <QImageReader>

QByteArray PictureFormat::Of(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("png");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // RIFF is a container for other kinds of data too, so the tag in bytes 8 to 11 decides.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return QByteArray();
}

void PictureFormat::Apply(QImageReader& reader, const QByteArray& head) {
    const QByteArray format = Of(head);
    if (format.isEmpty())
        return;
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}
