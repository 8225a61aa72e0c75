#pragma once

#include "PageOrder.h"

#include <QImage>
#include <QString>

class QThreadPool;

// A comic's cover (its title image) at thumbnail size, with its page count.
// Everything here reads the disk or decodes: call it on a worker, never on the
// interface thread.
class ComicCover {
public:
    struct Result {
        QImage image; // null on failure
        int pages = 0;
        QString error; // one line, set on failure
    };

    // Opens the comic, listed in `order`, and decodes its first page; the image fits a
    // size x size box.
    static Result Render(const QString& path, int size, Velloran::PageOrder order);
    // Through the desktop's thumbnail cache: a valid entry is read, otherwise the
    // cover is rendered and stored, or the failure recorded.
    static Result Obtain(const QString& path, int size, Velloran::PageOrder order);

    // The thread that makes covers for the library, one at a time.
    static QThreadPool* Pool();
};
