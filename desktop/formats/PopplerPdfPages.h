#pragma once

#include "PdfPages.h"

#include <memory>
#include <string>

namespace Poppler {
class Document;
}

// PdfPages drawn by Poppler's Qt binding; lives in the codec module only.
class PopplerPdfPages : public PdfPages {
public:
    static PopplerPdfPages* Open(const std::string& path, const std::string& password, Opening& opening);
    ~PopplerPdfPages() override;

    int Count() const override;
    QSizeF PointSize(int index) const override;
    QImage Render(int index, double dpi) const override;

private:
    explicit PopplerPdfPages(std::unique_ptr<Poppler::Document> document);

    std::unique_ptr<Poppler::Document> _document;
};
