#include "reading/ScaledImageDecoder.h"

#include "reading/HugePageImage.h"

#include "ComicUtilities.h"
#include "common/DesktopComicUtilities.h"
#include "common/PictureFormat.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Above the reader's limit for one picture (400 MB), so any page it accepts decodes
// alone; with the pages kept by a loader (256 MB by default) the reader stays below
// 800 MB however many workers decode.
const qint64 DefaultDecodeBudget = 512LL * 1024 * 1024;

struct DecodeMemory {
    std::mutex lock;
    std::condition_variable freed;
    qint64 budget = DefaultDecodeBudget;
    qint64 held = 0;
    qint64 peak = 0;
};

DecodeMemory& Memory() {
    static DecodeMemory memory;
    return memory;
}

// Room for one decode's pictures, held while it runs.
class DecodeRoom {
public:
    explicit DecodeRoom(qint64 bytes) : _bytes(bytes) {
        DecodeMemory& memory = Memory();
        std::unique_lock<std::mutex> lock(memory.lock);
        if (_bytes > memory.budget) {
            _bytes = 0;
            _granted = false;
            return;
        }
        memory.freed.wait(lock, [&] { return memory.held + _bytes <= memory.budget; });
        memory.held += _bytes;
        memory.peak = std::max(memory.peak, memory.held);
    }
    ~DecodeRoom() {
        DecodeMemory& memory = Memory();
        {
            std::lock_guard<std::mutex> lock(memory.lock);
            memory.held -= _bytes;
        }
        memory.freed.notify_all();
    }
    DecodeRoom(const DecodeRoom&) = delete;
    DecodeRoom& operator=(const DecodeRoom&) = delete;

    bool Granted() const { return _granted; }

private:
    qint64 _bytes;
    bool _granted = true;
};

// The smallest of full / 2, / 4, / 8 (rounded up, as the JPEG decoder does) that
// still covers `needed`; invalid when only the full size does.
QSize PowerOfTwoSize(const QSize& full, const QSize& needed) {
    QSize chosen;
    for (int divisor = 2; divisor <= 8; divisor *= 2) {
        const QSize size((full.width() + divisor - 1) / divisor, (full.height() + divisor - 1) / divisor);
        if (size.width() < needed.width() || size.height() < needed.height())
            break;
        chosen = size;
    }
    return chosen;
}

QImage::Format DrawingFormat(const QImage& image) {
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// The size a picture of `full` pixels shrinks to in `box` keeping its aspect ratio, at
// least 1 x 1; invalid when it fits already (or either size is unusable).
QSize ShrunkSize(const QSize& full, const QSize& box) {
    if (full.isEmpty() || box.isEmpty() || (full.width() <= box.width() && full.height() <= box.height()))
        return QSize();
    const double factor =
        Velloran::ComicUtilities::ScaleKeepAspectRatio(full.width(), full.height(), box.width(), box.height());
    // The small allowance keeps a side the factor was taken from at the box's size.
    const QSize fitted(int(full.width() * factor + 1e-6), int(full.height() * factor + 1e-6));
    return fitted.boundedTo(box).expandedTo(QSize(1, 1));
}

} // namespace

ScaledImageDecoder::Result ScaledImageDecoder::Decode(const QByteArray& bytes, const QSize& box, Speed speed) {
    DesktopComicUtilities::ApplyImageAllocationLimit();
    Result result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PictureFormat::Apply(reader, bytes);
    result.fullSize = reader.size();
    const QSize wanted = ShrunkSize(result.fullSize, box);
    // Any other scaled size makes the JPEG decoder resample the whole picture itself;
    // the power of two is nearly free and the rest is a small scale below.
    QSize target = wanted;
    if (wanted.isValid() && reader.format() == "jpeg") {
        QSize reduced = PowerOfTwoSize(result.fullSize, wanted);
        if (speed == Speed::Quick) {
            const QSize closer = PowerOfTwoSize(result.fullSize, wanted * 2 / 3);
            if (closer.isValid() && (!reduced.isValid() || closer.width() < reduced.width())) {
                reduced = closer;
                target = QSize();
            }
        }
        if (reduced.isValid())
            reader.setScaledSize(reduced);
    }
    // A small file may claim a huge picture: refused before a byte is decoded.
    const QSize decodedSize = reader.scaledSize().isValid() ? reader.scaledSize() : result.fullSize;
    // JPEG XL shrinks while it decodes, so the full-size picture is never held (the
    // declared size is still checked above, by its handler).
    if (wanted.isValid() && reader.format() == "jxl")
        reader.setScaledSize(wanted);
    if (decodedSize.isValid() &&
        qint64(decodedSize.width()) * decodedSize.height() > DesktopComicUtilities::MaximumPagePixels) {
        result.error = QStringLiteral("The picture is %1 x %2 pixels, more than a page may have.")
                           .arg(result.fullSize.width())
                           .arg(result.fullSize.height());
        return result;
    }
    // The decoded picture and, when it is scaled after, the scaled copy.
    const QSize scaledCopy = target.isValid() && target != decodedSize ? target : QSize(0, 0);
    const DecodeRoom room(decodedSize.isValid() ? (qint64(decodedSize.width()) * decodedSize.height() +
                                                   qint64(scaledCopy.width()) * scaledCopy.height()) * 4
                                                : 0);
    if (!room.Granted()) {
        result.error = QStringLiteral("The picture is %1 x %2 pixels, more than pages may take in memory.")
                           .arg(result.fullSize.width())
                           .arg(result.fullSize.height());
        return result;
    }
    // A large picture is decoded into memory of its own (the JPEG decoder fills a picture
    // it is given when its size and format are those it makes).
    if (decodedSize.isValid() && reader.format() == "jpeg")
        result.image = HugePageImage::Create(decodedSize, reader.imageFormat());
    if (!reader.read(&result.image)) {
        result.error = reader.errorString();
        result.image = QImage();
        return result;
    }
    if (!result.fullSize.isValid()) {
        result.fullSize = result.image.size();
        target = ShrunkSize(result.fullSize, box);
    }
    // Converted before scaling: smooth scaling turns one-bit and palette pictures black.
    if (result.image.format() != DrawingFormat(result.image))
        result.image = result.image.convertToFormat(DrawingFormat(result.image));
    if (target.isValid() && result.image.size() != target)
        result.image = result.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.image.format() != DrawingFormat(result.image))
        result.image = result.image.convertToFormat(DrawingFormat(result.image));
    return result;
}

void ScaledImageDecoder::SetDecodeBudget(qint64 bytes) {
    {
        std::lock_guard<std::mutex> lock(Memory().lock);
        Memory().budget = bytes;
    }
    Memory().freed.notify_all();
}

qint64 ScaledImageDecoder::DecodeBudget() {
    std::lock_guard<std::mutex> lock(Memory().lock);
    return Memory().budget;
}

qint64 ScaledImageDecoder::PeakDecodeBytes() {
    std::lock_guard<std::mutex> lock(Memory().lock);
    return Memory().peak;
}

void ScaledImageDecoder::ResetPeakDecodeBytes() {
    std::lock_guard<std::mutex> lock(Memory().lock);
    Memory().peak = Memory().held;
}
