#pragma once

#include "ComicFile.h"

#include <QImage>
#include <QSize>

// A PDF comic: each PDF page is one page, listed as "0001.png", "0002.png", ... and
// read as the page rendered to PNG at a size fit for reading. Rendering needs
// Poppler's Qt binding, so this kind lives in the desktop layer and registers
// itself with the library's factory.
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

    // Longest side of a page rendered for ReadFile.
    static constexpr int ReadingSize = 2400;

private:
    explicit PdfComicFile(const std::string& path);
};
