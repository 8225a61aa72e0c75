/*
 * Presents a PDF as a comic of PNG pages: the listing invents one name per page, and reading a
 * name renders that page. The names are the only link between listing and rendering, so PageName
 * and PageIndex must stay exact inverses. The document is loaded anew with the current password
 * for a listing or a render, and nothing of it is kept between calls.
 */
#include "PdfComicFile.h"

#include "CodecModule.h"
#include "CodecTable.h"
#include "EncryptedComicException.h"
#include "FileException.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<PdfPages> Load(const std::string& path, const std::string& password) {
    const CodecTable* codecs = CodecModule::Table();
    if (!codecs)
        throw Velloran::FileException("The archive could not be read.");
    // Starts as Unreadable, so an opener that never sets it counts as a failure.
    PdfPages::Opening opening = PdfPages::Opening::Unreadable;
    std::unique_ptr<PdfPages> document(codecs->openPdf(path.c_str(), password.data(), password.size(), &opening));
    switch (opening) {
    case PdfPages::Opening::Opened:
        break;
    case PdfPages::Opening::Locked:
        throw Velloran::EncryptedComicException();
    case PdfPages::Opening::WrongPassword:
        throw Velloran::EncryptedComicException("Wrong password.");
    case PdfPages::Opening::Unreadable:
        throw Velloran::FileException("The archive could not be read.");
    }
    if (!document)
        throw Velloran::FileException("The archive could not be read.");
    return document;
}

// Index 0 gives "0001.png"; the zero padding keeps name order equal to page order up to page 9999.
std::string PageName(int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "%04d.png", index + 1);
    return name;
}

// Page index from a listed name, or -1.
int PageIndex(const char* name) {
    int number = 0;
    char tail = 0;
    // Rebuilding the name rejects near misses: "0012.png" gives 11, but "12.png" and "0012.pngx"
    // both scan and then differ from "0012.png".
    if (!name || std::sscanf(name, "%d.pn%c", &number, &tail) != 2 || tail != 'g' || PageName(number - 1) != name)
        return -1;
    return number - 1;
}

// A point is 1/72 inch: the resolution that fits a page of `points` into `box`.
double FitDpi(const QSizeF& points, const QSize& box) {
    // The smaller ratio wins so both sides fit: 612 x 792 points in a 1224 x 1188 box give min(2,
    // 1.5) * 72 = 108 dpi. Callers rule out zero-sized pages first, since the sides are divisors.
    return 72.0 * std::min(box.width() / points.width(), box.height() / points.height());
}

QImage Render(const PdfPages& document, int index, const QSize& box) {
    const QSizeF points = document.PointSize(index);
    if (points.width() <= 0 || points.height() <= 0 || box.isEmpty())
        return {};
    return document.Render(index, FitDpi(points, box));
}

} // namespace

PdfComicFile::PdfComicFile(const std::string& path) : ComicFile(path) {}

Velloran::ComicFile* PdfComicFile::Make(const std::string& path) { return new PdfComicFile(path); }

std::vector<std::string> PdfComicFile::GetFileList() const {
    const std::unique_ptr<PdfPages> document = Load(FilePath(), Password());
    std::vector<std::string> names;
    for (int i = 0; i < document->Count(); ++i)
        names.push_back(PageName(i));
    return names;
}

void PdfComicFile::ReadFile(const char* name, Velloran::VByteArray& out) const {
    const int index = PageIndex(name);
    // A name that is not a listed page leaves `out` untouched and throws nothing.
    if (index < 0)
        return;
    const std::unique_ptr<PdfPages> document = Load(FilePath(), Password());
    const QImage image = Render(*document, index, QSize(ReadingSize, ReadingSize));
    if (image.isNull()) {
        // A null picture means damage only for a page the document has; an index past the end is
        // treated like an unknown name.
        if (index < document->Count())
            throw Velloran::FileException("The archive is corrupted.");
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Light compression: the bytes only travel to the decoder in memory.
    image.save(&buffer, "PNG", 80);
    out = Velloran::VByteArray(bytes.constData(), static_cast<long>(bytes.size()));
}

QImage PdfComicFile::RenderForReading(const char* name, const QSize& box, QSize& readingSize) const {
    const int index = PageIndex(name);
    if (index < 0)
        return {};
    const std::unique_ptr<PdfPages> document = Load(FilePath(), Password());
    if (index >= document->Count())
        return {};
    const QSizeF points = document->PointSize(index);
    if (points.width() <= 0 || points.height() <= 0)
        throw Velloran::FileException("The archive is corrupted.");
    const double readingDpi = FitDpi(points, QSize(ReadingSize, ReadingSize));
    // Computed from the reading resolution whatever the box, because ReadFile renders at that same
    // one: 612 x 792 points at 144 dpi make 1224 x 1584.
    readingSize = (points * readingDpi / 72.0).toSize();
    // The box can only lower the resolution: with a reading resolution of 200 dpi, a box fitting
    // 90 draws at 90, and one fitting 300 still draws at 200.
    const double dpi = box.isEmpty() ? readingDpi : std::min(readingDpi, FitDpi(points, box));
    QImage image = document->Render(index, dpi);
    if (image.isNull())
        throw Velloran::FileException("The archive is corrupted.");
    return image;
}

// Unlike RenderForReading, this does not cap the box at the reading size, and an empty box or a
// failed render comes back as a null image.
QImage PdfComicFile::RenderPage(int index, const QSize& box) const {
    const std::unique_ptr<PdfPages> document = Load(FilePath(), Password());
    return Render(*document, index, box);
}

namespace {
// Linked into every program of the desktop layer, so PDF comics open everywhere.
const bool registered = (Velloran::ComicFile::RegisterMaker(Velloran::ComicFile::ComicFileTypePdf, &PdfComicFile::Make),
                         true);
} // namespace
