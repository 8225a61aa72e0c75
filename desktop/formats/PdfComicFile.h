#pragma once

#include "ComicFile.h"

#include <QImage>
#include <QSize>

// A PDF comic: each PDF page is one page, listed as "0001.png", "0002.png", ... and
// read as the page rendered to PNG at a size fit for reading. Rendering needs
// Poppler's Qt binding, reached through the codec module, so this kind lives in the
// desktop layer and registers itself with the library's factory.
// Failures: FileException "The archive could not be read." when the document
// cannot be loaded, EncryptedComicException when it is locked and the password is
// missing or wrong.
class PdfComicFile : public Velloran::ComicFile {
public:
    static Velloran::ComicFile* Make(const std::string& path);

    std::vector<std::string> GetFileList() const override;
    // A name that is no page leaves `out` as it was.
    void ReadFile(const char* name, Velloran::VByteArray& out) const override;

    // The page (counting from 0) rendered to fit `box`, keeping its shape; a null
    // image when the page does not exist.
    QImage RenderPage(int index, const QSize& box) const;
    // The listed page `name` drawn straight to a picture, never larger than ReadingFit
    // and shrunk into `box` when that is smaller (an empty box: the reading size), with
    // the size ReadFile's picture has in `readingSize`. Throws FileException when the
    // page cannot be drawn; a name that is no page gives a null image.
    QImage RenderForReading(const char* name, const QSize& box, QSize& readingSize) const;

    // Longest side of a page rendered for ReadFile.
    static constexpr int ReadingSize = 2400;

private:
    explicit PdfComicFile(const std::string& path);
};
