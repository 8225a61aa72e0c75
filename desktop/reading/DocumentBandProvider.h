#pragma once

#include "reading/PageBandProvider.h"

#include <QList>
#include <QSize>

#include <memory>

class ComicDocument;

// Bands of the pages of one open comic, decoded on workers from its document. Requests
// of one page are served by one task, top to bottom, through a decoder kept per page
// (a few pages at a time), so walking down a tall page reads each row once; cancelled
// requests are dropped before they run. Page sizes are read in the background for
// the view's layout, and with side cropping on each page's white or black side
// margins are found on the worker and cut from every band of it.
class DocumentBandProvider : public PageBandProvider {
    Q_OBJECT

public:
    explicit DocumentBandProvider(QObject* parent = nullptr);
    ~DocumentBandProvider() override;

    void SetDocument(std::shared_ptr<const ComicDocument> document);
    // Sizes found since then are the pages less their side margins.
    void SetCropSides(bool on);
    bool CropSides() const;

    // Reads the sizes of `count` pages from `first` on (wrapping round to the first
    // page), answered in runs by SizesFound.
    void ScanSizes(int first, int count);

    void RequestBand(quint64 request, int page, int width, int top, int height) override;
    void CancelBand(quint64 request) override;

    int DecodersKept() const;

signals:
    // Sizes of pages [first, first + sizes.size()); an unreadable page is an empty size.
    void SizesFound(int first, QList<QSize> sizes);

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};
