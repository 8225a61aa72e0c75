/*
 * Makes a comic's cover picture and page count, from the thumbnail cache when it can and from the
 * comic itself otherwise. Obtain asks the cache for a picture, then for a recorded failure, and
 * only then calls Render, whose outcome it writes back for the next call.
 */
#include "libraries/ComicCover.h"
#include "common/NativePath.h"

#include "ComicFile.h"
#include "formats/PdfComicFile.h"
#include "reading/ScaledImageDecoder.h"
#include "libraries/ThumbnailCache.h"
#include "VByteArray.h"
#include "common/WorkerPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <memory>

ComicCover::Result ComicCover::Render(const QString& path, int size, Velloran::PageOrder order) {
    Result result;
    try {
        const std::unique_ptr<Velloran::ComicFile> comic =
            Velloran::ComicFile::OpenComicFile(NativePath::Encode(path).constData(), order);
        result.pages = comic->NumberOfPages();
        // A drawn comic's first page is drawn at the cover's size, not read as a picture.
        if (const auto* drawn = dynamic_cast<const PdfComicFile*>(comic.get()); drawn && result.pages > 0) {
            // Filled in by the call below; a cover has no use for it.
            QSize readingSize;
            result.image = drawn->RenderForReading(comic->ImageList().front().c_str(), QSize(size, size), readingSize);
            if (result.image.isNull())
                result.error = QStringLiteral("The title page could not be drawn.");
            return result;
        }
        Velloran::VByteArray bytes;
        comic->GetTitleImage(bytes);

        // fromRawData copies nothing, so bytes has to stay alive and unchanged until the decoding
        // is done.
        ScaledImageDecoder::Result decoded = ScaledImageDecoder::Decode(
            QByteArray::fromRawData(bytes.ConstData(), static_cast<qsizetype>(bytes.Size())), QSize(size, size));
        if (decoded.image.isNull())
            result.error = QStringLiteral("The title image could not be decoded: %1.").arg(decoded.error);
        else
            result.image = std::move(decoded.image);
    } catch (const std::exception& exception) {
        // The page count may have been set before the exception came, so a failed result can still
        // carry pages.
        result.image = QImage();
        result.error = QString::fromUtf8(exception.what());
    }
    return result;
}

ComicCover::Result ComicCover::Obtain(const QString& path, int size, Velloran::PageOrder order) {
    if (auto cached = ThumbnailCache::Lookup(path, size)) {
        Result result;
        result.image = cached->image;
        result.pages = cached->pages;
        return result;
    }
    // Without this check a comic whose cover cannot be made would be opened and decoded again at
    // each request.
    if (ThumbnailCache::HasFailed(path)) {
        Result result;
        result.error = QStringLiteral("Making a cover of this file failed before.");
        return result;
    }
    Result result = Render(path, size, order);
    // The null image alone marks a failure, whatever the page count says. The count is stored with
    // the picture, so a later hit gives both without opening the comic.
    if (result.image.isNull())
        ThumbnailCache::RecordFailure(path);
    else
        ThumbnailCache::Store(path, size, result.image, result.pages);
    return result;
}

QThreadPool* ComicCover::Pool() {
    // One cover at a time: covers are made while the reader browses, never urgently.
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}
