#include "PdfComicFile.h"

#include "EncryptedComicException.h"
#include "FileException.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <poppler-qt6.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<Poppler::Document> Load(const std::string& path, const std::string& password) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromUtf8(path.c_str()));
    if (!document)
        throw Velloran::FileException("The archive could not be read.");
    if (document->isLocked()) {
        const QByteArray secret(password.data(), static_cast<qsizetype>(password.size()));
        if (password.empty())
            throw Velloran::EncryptedComicException();
        document->unlock(secret, secret);
        if (document->isLocked())
            throw Velloran::EncryptedComicException("Wrong password.");
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

std::string PageName(int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "%04d.png", index + 1);
    return name;
}

// Page index from a listed name, or -1.
int PageIndex(const char* name) {
    int number = 0;
    char tail = 0;
    if (!name || std::sscanf(name, "%d.pn%c", &number, &tail) != 2 || tail != 'g' || PageName(number - 1) != name)
        return -1;
    return number - 1;
}

QImage Render(Poppler::Document& document, int index, const QSize& box) {
    if (index < 0 || index >= document.numPages())
        return {};
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    if (points.width() <= 0 || points.height() <= 0 || box.isEmpty())
        return {};
    // A point is 1/72 inch: the resolution that fits the page into the box.
    const double dpi = 72.0 * std::min(box.width() / points.width(), box.height() / points.height());
    return page->renderToImage(dpi, dpi);
}

} // namespace

PdfComicFile::PdfComicFile(const std::string& path) : ComicFile(path) {}

Velloran::ComicFile* PdfComicFile::Make(const std::string& path) { return new PdfComicFile(path); }

std::vector<std::string> PdfComicFile::GetFileList() const {
    std::unique_ptr<Poppler::Document> document = Load(FilePath(), Password());
    std::vector<std::string> names;
    for (int i = 0; i < document->numPages(); ++i)
        names.push_back(PageName(i));
    return names;
}

void PdfComicFile::ReadFile(const char* name, Velloran::VByteArray& out) const {
    const int index = PageIndex(name);
    if (index < 0)
        return;
    std::unique_ptr<Poppler::Document> document = Load(FilePath(), Password());
    const QImage image = Render(*document, index, QSize(ReadingSize, ReadingSize));
    if (image.isNull()) {
        if (index < document->numPages())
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
    std::unique_ptr<Poppler::Document> document = Load(FilePath(), Password());
    if (index >= document->numPages())
        return {};
    std::unique_ptr<Poppler::Page> page = document->page(index);
    const QSizeF points = page ? page->pageSizeF() : QSizeF();
    if (points.width() <= 0 || points.height() <= 0)
        throw Velloran::FileException("The archive is corrupted.");
    const auto fit = [&points](const QSize& into) {
        return 72.0 * std::min(into.width() / points.width(), into.height() / points.height());
    };
    const double readingDpi = fit(QSize(ReadingSize, ReadingSize));
    readingSize = (points * readingDpi / 72.0).toSize();
    const double dpi = box.isEmpty() ? readingDpi : std::min(readingDpi, fit(box));
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        throw Velloran::FileException("The archive is corrupted.");
    return image;
}

QImage PdfComicFile::RenderPage(int index, const QSize& box) const {
    std::unique_ptr<Poppler::Document> document = Load(FilePath(), Password());
    return Render(*document, index, box);
}

namespace {
// Linked into every program of the desktop layer, so PDF comics open everywhere.
const bool registered = (Velloran::ComicFile::RegisterMaker(Velloran::ComicFile::ComicFileTypePdf, &PdfComicFile::Make),
                         true);
} // namespace
