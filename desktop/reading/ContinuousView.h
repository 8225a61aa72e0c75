#pragma once

#include "StripGeometry.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class PageBandProvider;

// Pages one under another, centred and fitted to the width (times the zoom), scrolled
// by pixels. Only bands near the window are asked for, and kept within a memory
// budget; the widget draws and answers input, the provider decodes elsewhere.
class ContinuousView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ContinuousView(PageBandProvider* provider, QWidget* parent = nullptr);

    // Sizes of the pages as stored; an unknown size is an empty QSize.
    void SetPageSizes(const std::vector<QSize>& sizes);
    // Sizes learnt later for pages [first, first + sizes.size()); the place is kept.
    void UpdatePageSizes(int first, const QList<QSize>& sizes);
    int PageCount() const { return _geometry.PageCount(); }

    // The page covering the middle of the window and the rows of it above the
    // window's top (negative while the page starts lower down).
    Velloran::StripGeometry::Position CurrentPosition() const;
    void SetPosition(int page, qint64 offset);
    void GoToPage(int page); // to its start
    void NextPage();         // to the start of the next page
    void PreviousPage();     // to the start of this page, or the one before when there

    int Gap() const { return _gap; }
    void SetGap(int gap);
    bool EnlargeSmallPages() const { return _enlargeSmall; }
    void SetEnlargeSmallPages(bool enlarge);
    double Zoom() const { return _zoom; } // 1.0: the window's width
    void SetZoom(double zoom);
    int Rotation() const { return _rotation; } // clockwise, in quarter turns of 90 degrees
    void SetRotation(int degrees);
    QColor Background() const { return _background; }
    void SetBackground(const QColor& colour);
    qint64 MemoryBudget() const { return _budget; }
    void SetMemoryBudget(qint64 bytes);
    int BandHeight() const { return _bandHeight; }
    void SetBandHeight(int height);

    qint64 KeptBytes() const { return _keptBytes; }
    int PendingRequests() const { return int(_pending.size()); }
    qint64 ScrollOffset() const;
    const Velloran::StripGeometry& Geometry() const { return _geometry; }

signals:
    void CurrentPageChanged(int page);
    void PositionChanged(int page, qint64 offset);
    void ZoomChanged(double zoom);
    // The pages were laid out again (sizes, width, zoom, gap or turn changed).
    void LaidOut();
    // The reader scrolled by key, wheel or drag.
    void ReaderScrolled();
    // Leaving full screen was asked for (F11, Escape or closing the window).
    void ViewClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct BandKey {
        int page;
        int index;
        int width;
        int rotation;
        bool operator==(const BandKey& other) const {
            return page == other.page && index == other.index && width == other.width && rotation == other.rotation;
        }
    };
    friend size_t qHash(const BandKey& key, size_t seed) {
        return qHashMulti(seed, key.page, key.index, key.width, key.rotation);
    }
    struct Pending {
        BandKey key;
        quint64 request;
    };

    int DisplayWidth() const;
    void Relayout(); // keeps the current place
    void ScrollTo(qint64 offset);
    void ScrollBy(qint64 delta) { ScrollTo(ScrollOffset() + delta); }
    void UpdateBands();
    void OnBandReady(quint64 request, const QImage& image);
    void Forget(const BandKey& key);
    // Where a band stands in the window, empty when out of it.
    QRect BandRect(const BandKey& key) const;
    void ReportPosition();
    int PageLeft(int page) const;

    PageBandProvider* _provider;
    std::vector<QSize> _sizes;
    Velloran::StripGeometry _geometry{{}, {}};
    int _gap = 0;
    bool _enlargeSmall = true;
    double _zoom = 1.0;
    int _rotation = 0;
    QColor _background = Qt::black;
    qint64 _budget = qint64(256) << 20;
    int _bandHeight = 512;
    QHash<BandKey, QImage> _bands;
    qint64 _keptBytes = 0;
    std::vector<Pending> _pending;
    quint64 _nextRequest = 1;
    QPoint _dragFrom{-1, -1};
    int _laidOutHeight = 0; // the window's height at the last layout
    int _reportedPage = -1;
    Velloran::StripGeometry::Position _reported;
};
