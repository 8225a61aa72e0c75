/*
 * Reads and writes thumbnails and failure marks as PNG files, keeping no state between calls.
 * Store and RecordFailure write the source file's URI and modification time into the image's text,
 * and Lookup and HasFailed accept an image only if both still match. The file name comes from the
 * path alone, so a changed comic finds its old entry, rejects it and has it replaced by the next
 * Store. A source file that no longer exists counts as a miss, and nothing is written for it.
 */
#include "libraries/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const char* const SoftwareName = "Tessarine";
const char* const FailureFolder = "tessarine";

QString Md5Name(const QString& path) { return ThumbnailCache::Key(path) + QStringLiteral(".png"); }

// The standard keys a thumbnail is checked against; null when the file is gone.
bool FileStamp(const QString& path, QString* mtime, QString* size) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    *mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    *size = QString::number(info.size());
    return true;
}

// Cache folders are private to the user, as the standard asks.
bool MakePrivateFolder(const QString& folder) {
    // mkpath also succeeds for a folder that exists, so the permissions are set again at each
    // write.
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Written beside its final name and renamed over it, so a reader never sees half a PNG.
bool WriteAtomically(const QString& file, const QImage& image) {
    if (!MakePrivateFolder(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before any picture data goes in, so the finished entry appears
    // with them.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) {
        // Drops the temporary file; an earlier entry under the final name stays as it was.
        out.cancelWriting();
        return false;
    }
    // The rename happens here, and a write error noticed only now also gives false.
    return out.commit();
}

} // namespace

QString ThumbnailCache::CacheFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, since it would make the cache depend on the working
    // folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

QString ThumbnailCache::Key(const QString& path) {
    return QString::fromLatin1(QCryptographicHash::hash(FileUri(path).toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ThumbnailCache::FileUri(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

int ThumbnailCache::StandardSize(int devicePixels) {
    // The sizes must stay in ascending order, as the first that is large enough wins: 200 gives
    // 256, 256 gives 256 and 1500 falls through to 1024.
    for (const int size : {NormalSize, LargeSize, XLargeSize})
        if (devicePixels <= size)
            return size;
    return XXLargeSize;
}

QString ThumbnailCache::EntryPath(const QString& path, int size) {
    const char* folder = "/xx-large/";
    // Any pixel size may be passed, as it is rounded up first: 300 leads to x-large.
    switch (StandardSize(size)) {
    case NormalSize:
        folder = "/normal/";
        break;
    case LargeSize:
        folder = "/large/";
        break;
    case XLargeSize:
        folder = "/x-large/";
        break;
    }
    return CacheFolder() + QLatin1String(folder) + Md5Name(path);
}

QString ThumbnailCache::FailurePath(const QString& path) {
    // No size is part of this path, so one mark stands for the file at every size.
    return CacheFolder() + QStringLiteral("/fail/") + QLatin1String(FailureFolder) + QLatin1Char('/') + Md5Name(path);
}

std::optional<ThumbnailCache::Entry> ThumbnailCache::Lookup(const QString& path, int size, const QString& key) {
    QString mtime, fileSize;
    if (!FileStamp(path, &mtime, &fileSize))
        return std::nullopt;
    // The reader's own text lookup cuts keys at their first colon, so the keys
    // are read from the decoded image.
    Entry entry;
    // A key of another file is no harm: the entry must still name this file's URI.
    const QString file =
        key.isEmpty() ? EntryPath(path, size)
                      : QFileInfo(EntryPath(path, size)).path() + QLatin1Char('/') + key + QStringLiteral(".png");
    QImageReader reader(file, "png");
    // The image is read first because its texts are filled in by decoding. A missing or damaged
    // PNG fails here and counts as a miss.
    if (!reader.read(&entry.image) || entry.image.text(QStringLiteral("Thumb::URI")) != FileUri(path) ||
        entry.image.text(QStringLiteral("Thumb::MTime")) != mtime)
        return std::nullopt;
    // toInt gives 0 for a missing text, which is how Entry says that the count was not recorded.
    entry.pages = entry.image.text(QStringLiteral("Thumb::Document::Pages")).toInt();
    return entry;
}

bool ThumbnailCache::Store(const QString& path, int size, const QImage& cover, int pages) {
    QString mtime, fileSize;
    if (cover.isNull() || !FileStamp(path, &mtime, &fileSize))
        return false;
    const int box = StandardSize(size);
    // Covers with fewer than 32 bits a pixel, such as 8-bit grey, are widened before scaling, with
    // an alpha channel only if they had one.
    QImage image = cover.depth() < 32 ? cover.convertToFormat(cover.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                      : QImage::Format_RGB32)
                                      : cover;
    // Only ever scaled down: in a box of 256 a cover of 1000 by 2000 becomes 128 by 256, while one
    // of 100 by 150 is kept.
    image = image.width() > box || image.height() > box
                ? image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image;
    image.setText(QStringLiteral("Thumb::URI"), FileUri(path));
    image.setText(QStringLiteral("Thumb::MTime"), mtime);
    image.setText(QStringLiteral("Thumb::Size"), fileSize);
    // Taken from the cover as it was passed in, not from the scaled image.
    image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(cover.width()));
    image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(cover.height()));
    if (pages > 0)
        image.setText(QStringLiteral("Thumb::Document::Pages"), QString::number(pages));
    image.setText(QStringLiteral("Software"), QLatin1String(SoftwareName));
    return WriteAtomically(EntryPath(path, size), image);
}

void ThumbnailCache::RecordFailure(const QString& path) {
    QString mtime, fileSize;
    if (!FileStamp(path, &mtime, &fileSize))
        return;
    // The single transparent pixel only carries the texts. Once the comic is modified its time no
    // longer matches, so HasFailed lets it be tried again.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    mark.setText(QStringLiteral("Thumb::URI"), FileUri(path));
    mark.setText(QStringLiteral("Thumb::MTime"), mtime);
    mark.setText(QStringLiteral("Software"), QLatin1String(SoftwareName));
    WriteAtomically(FailurePath(path), mark);
}

bool ThumbnailCache::HasFailed(const QString& path) {
    QString mtime, fileSize;
    if (!FileStamp(path, &mtime, &fileSize))
        return false;
    QImage mark;
    return QImageReader(FailurePath(path), "png").read(&mark) && mark.text(QStringLiteral("Thumb::URI")) == FileUri(path) &&
           mark.text(QStringLiteral("Thumb::MTime")) == mtime;
}
