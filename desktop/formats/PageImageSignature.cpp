#include "PageImageSignature.h"

#include <QByteArray>
#include <QIODevice>

bool PageImageSignature::IsAvif(QIODevice* device) {
    if (!device)
        return false;
    // An ISO media file: a box size, "ftyp", then the major brand and compatible ones.
    const QByteArray head = device->peek(64);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    for (int offset = 8; offset + 4 <= head.size(); offset += 4) {
        const QByteArray brand = head.mid(offset, 4);
        if (brand == "avif" || brand == "avis")
            return true;
    }
    return false;
}

bool PageImageSignature::IsJxl(QIODevice* device) {
    if (!device)
        return false;
    // A bare codestream starts FF 0A; the container with its 12-byte signature box.
    static const QByteArray codestream("\xFF\x0A", 2);
    static const QByteArray container("\x00\x00\x00\x0CJXL \x0D\x0A\x87\x0A", 12);
    const QByteArray head = device->peek(12);
    return head.startsWith(codestream) || head == container;
}
