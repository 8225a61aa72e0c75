/*
 * Makes a cover picture and page count for a comic file. Obtain is the cached way in: it tries the
 * stored cover, then the record of earlier failures, and only then calls Render, storing whichever
 * outcome it gets. Render opens the comic and decodes its title image to fit a square of the given
 * size. Failures come back as a null image with an error text, not as an exception for the two
 * handled kinds. Pool supplies a single-threaded pool for running such work.
 */
#include "ComicCover.h"

#include "ComicFile.h"
#include "ComicUtilities.h"
#include "FileFormatMinizipException.h"
#include "DesktopComicUtilities.h"
#include "ThumbnailCache.h"
#include "VByteArray.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

#include <algorithm>
#include <memory>

ComicCover::Result ComicCover::Render(const QString& path, int size) {
    Result result;
    try {
        const std::unique_ptr<Velloran::ComicFile> comic =
            Velloran::ComicFile::OpenComicFile(path.toUtf8().constData());
        result.pages = comic->NumberOfPages();
        Velloran::VByteArray bytes;
        comic->GetTitleImage(bytes);

        DesktopComicUtilities::ApplyImageAllocationLimit();
        // Wraps the bytes without copying them, so bytes must outlive data, buffer and decoder;
        // the order of declaration ensures that.
        QByteArray data = QByteArray::fromRawData(bytes.ConstData(), static_cast<qsizetype>(bytes.Size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader decoder(&buffer);
        decoder.setAutoDetectImageFormat(true);
        const QSize full = decoder.size();
        // Only the JPEG decoder shrinks while it decodes (skipping most of its work);
        // other formats are decoded whole and scaled smoothly below.
        if (decoder.format() == "jpeg" && full.width() > 0 && full.height() > 0) {
            // With a factor of 0.0625 a 1600x2400 page is decoded at 100x150. The lower bound of 1
            // keeps a very narrow page from being rounded down to no width.
            const double factor = Velloran::ComicUtilities::ScaleKeepAspectRatio(full.width(), full.height(), size, size);
            if (factor < 1.0)
                decoder.setScaledSize(QSize(std::max(1, int(full.width() * factor)), std::max(1, int(full.height() * factor))));
        }
        if (!decoder.read(&result.image)) {
            result.error = QStringLiteral("The title image could not be decoded: %1.").arg(decoder.errorString());
            result.image = QImage();
        } else {
            // Smooth scaling turns one-bit and palette pictures black: give it true colour.
            if (result.image.depth() < 32)
                result.image = result.image.convertToFormat(result.image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                           : QImage::Format_RGB32);
            // Pictures that already fit are left as they are, never enlarged.
            if (result.image.width() > size || result.image.height() > size)
                result.image = result.image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    } catch (const std::exception& exception) {
        // Obtain recognises failure by the null image; the page count may already be set by then.
        result.image = QImage();
        result.error = QString::fromUtf8(exception.what());
    } catch (const Velloran::FileFormatMinizipException& exception) {
        result.image = QImage();
        result.error = QString::fromUtf8(exception.what());
    }
    return result;
}

ComicCover::Result ComicCover::Obtain(const QString& path, int size) {
    if (auto cached = ThumbnailCache::Lookup(path, size)) {
        Result result;
        result.image = cached->image;
        result.pages = cached->pages;
        return result;
    }
    // Failures are recorded by path alone, so one at any size stops attempts at every size.
    if (ThumbnailCache::HasFailed(path)) {
        Result result;
        result.error = QStringLiteral("Making a cover of this file failed before.");
        return result;
    }
    Result result = Render(path, size);
    if (result.image.isNull())
        ThumbnailCache::RecordFailure(path);
    else
        ThumbnailCache::Store(path, size, result.image, result.pages);
    return result;
}

// The first call must come after the application object exists, because it becomes the pool's
// parent. One thread means covers are made one after another.
QThreadPool* ComicCover::Pool() {
    // Owned by the application, which at exit waits only for the cover in hand.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(1);
        return created;
    }();
    return pool;
}
