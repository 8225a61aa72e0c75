#pragma once

#include <QByteArray>

class QImageReader;

// A picture's format told by its first bytes, so that its reader goes straight to the
// one decoder it needs. Left to guess, the toolkit loads every image plugin in turn and
// asks each whether it reads the picture.
class PictureFormat {
public:
    PictureFormat() = delete;

    // "jpeg", "png", "gif" or "webp" by the file's signature; empty for anything else,
    // which is left to the toolkit's guess.
    static QByteArray Of(const QByteArray& head);
    // Sets `reader`, not yet read from, to the format of `head` (the first bytes of its
    // device) when that is known.
    static void Apply(QImageReader& reader, const QByteArray& head);
};
