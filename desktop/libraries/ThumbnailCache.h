#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The desktop's shared thumbnail cache as file managers keep it: PNG files named
// after the MD5 of the file's URI under $XDG_CACHE_HOME/thumbnails/normal (128 px),
// large (256 px), x-large (512 px) or xx-large (1024 px), valid while their Thumb::MTime matches the file's, and
// failures under fail/tessarine. Safe to use from any thread.
class ThumbnailCache {
public:
    static constexpr int NormalSize = 128;
    static constexpr int LargeSize = 256;
    static constexpr int XLargeSize = 512;
    static constexpr int XXLargeSize = 1024;

    // The smallest standard size that fills a box of `devicePixels`, at most xx-large.
    static int StandardSize(int devicePixels);

    struct Entry {
        QImage image;
        int pages = 0; // Thumb::Document::Pages, 0 when not recorded
    };

    static QString CacheFolder();
    static QString FileUri(const QString& path);
    // The name its entries share in every size's folder (the MD5 of the file's URI).
    static QString Key(const QString& path);
    // The entry's file for a comic in the folder of StandardSize(size).
    static QString EntryPath(const QString& path, int size);
    static QString FailurePath(const QString& path);

    // The cached thumbnail when it was made from the file as it is now. `key`, when
    // known (the index keeps it), spares working it out from the path again.
    static std::optional<Entry> Lookup(const QString& path, int size, const QString& key = QString());
    // Scales the cover into the size's box and writes it atomically; false when it
    // could not be written (the cache is then simply not used).
    static bool Store(const QString& path, int size, const QImage& cover, int pages);
    static void RecordFailure(const QString& path);
    // True when making a thumbnail of the file as it is now failed before.
    static bool HasFailed(const QString& path);
};
