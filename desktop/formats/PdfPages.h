#pragma once

#include <QImage>
#include <QSizeF>

// An opened PDF document as the codec module hands it over: pages counted, measured
// and drawn, nothing more, so no PDF library type crosses into the program.
class PdfPages {
public:
    enum class Opening { Opened, Unreadable, Locked, WrongPassword };

    virtual ~PdfPages() = default;

    virtual int Count() const = 0;
    // The page's size in points (1/72 inch); empty when the page is missing or has none.
    virtual QSizeF PointSize(int index) const = 0;
    // The page drawn at `dpi` in both directions; null when it cannot be drawn.
    virtual QImage Render(int index, double dpi) const = 0;
};
