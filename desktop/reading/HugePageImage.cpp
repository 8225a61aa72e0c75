/*
 * Gives large pictures a memory mapping of their own, aligned for huge pages, and falls back to an
 * ordinary QImage for small sizes, other systems or any failure on the way. The picture owns its
 * mapping through a cleanup function.
 */
#include "reading/HugePageImage.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdint>
#include <limits>

namespace {

#ifdef __linux__
constexpr std::size_t HugePage = 2 * 1024 * 1024;

struct Mapping {
    void* base;
    std::size_t length;
};

void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->base, mapping->length);
    delete mapping;
}
#endif

} // namespace

QImage HugePageImage::Create(const QSize& size, QImage::Format format) {
#ifdef __linux__
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0)
        return QImage(size, format);
    // Lines are rounded up to four bytes: 1001 pixels of 24 bits take 3003 bytes and get 3004.
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) / 32) * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytes < LeastBytes || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(size, format);
    // One huge page more than needed, so the picture can start on a huge page's boundary.
    const std::size_t length = std::size_t(bytes) + HugePage;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(size, format);
    // Rounds up to the next boundary, skipping less than one huge page, which the extra length
    // covers. Unmapping needs the original base, so the mapping record keeps that.
    auto* start = reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(base) + HugePage - 1) & ~(HugePage - 1));
    madvise(start, std::size_t(bytes), MADV_HUGEPAGE);
    auto* mapping = new Mapping{base, length};
    QImage image(start, size.width(), size.height(), bytesPerLine, format, Unmap, mapping);
    if (image.isNull()) {
        Unmap(mapping);
        return QImage(size, format);
    }
    return image;
#else
    return QImage(size, format);
#endif
}
