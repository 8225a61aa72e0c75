#pragma once

#include <QImage>
#include <QSize>

// Pictures of many megabytes get memory of their own, handed back to the system when the
// last copy goes and backed by huge pages where the system allows: a page decoded at full
// size is tens of megabytes, and faulting it in 4 KiB at a time at every turn costs more
// than decoding it.
class HugePageImage {
public:
    HugePageImage() = delete;

    // A blank picture for a decoder to fill; an ordinary one when small or not possible.
    static QImage Create(const QSize& size, QImage::Format format);

    // Below this a picture comes from the ordinary heap.
    static constexpr qint64 LeastBytes = 4 * 1024 * 1024;
};
