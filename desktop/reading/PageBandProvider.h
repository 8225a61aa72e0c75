#pragma once

#include <QImage>
#include <QObject>

// Where a continuous view gets the pictures of its pages: bands of a page at a
// display width, decoded elsewhere and answered later by BandReady with the number
// of the request. A request the view no longer needs is cancelled; an answer to a
// cancelled or unknown request is ignored by the view.
class PageBandProvider : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Rows [top, top + height) of `page` fitted to `width`.
    virtual void RequestBand(quint64 request, int page, int width, int top, int height) = 0;
    virtual void CancelBand(quint64 request) = 0;

signals:
    // A null image: the band could not be decoded.
    void BandReady(quint64 request, QImage image);
};
