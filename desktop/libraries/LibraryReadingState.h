#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace Velloran {
class LibraryIndex;
}

// Keeps the reading state of library comics in the index: the page the reader
// stopped at (told by the page memory, which keeps writing the settings file for
// every comic), page counts and cover keys. Writes run one after another on a
// worker of their own, so they land in the order they happened; the program waits
// for the last ones on its way out (within the usual grace) rather than dropping them.
class LibraryReadingState : public QObject {
    Q_OBJECT
public:
    // The one instance; the first call starts listening to the page memory.
    static LibraryReadingState& Instance();

    void StorePageCount(const QString& path, int pages);
    // The name of the comic's cover in the desktop's thumbnail cache.
    void StoreCoverKey(const QString& path);

signals:
    // The page memory stored a page for `path`: panels show it at once.
    void PageRemembered(const QString& path, int page);

private:
    LibraryReadingState();
    void Store(std::function<void(Velloran::LibraryIndex&)> write);
};
