#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>

class PageLoader;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QPixmap;

// The lens under the mouse over a page view's scene. Only the square under the lens is
// enlarged, from a full-resolution decode of that page (one per side of a spread, read
// on demand and dropped when the lens goes off); until it arrives the displayed decode
// stands in.
class PageMagnifier : public QObject {
    Q_OBJECT

public:
    // A page on the scene: its item and its number.
    struct ShownPage {
        QGraphicsPixmapItem* item = nullptr;
        int page = -1;
    };

    explicit PageMagnifier(QGraphicsScene& scene, QObject* parent = nullptr);

    bool On() const { return _on; }
    void SetOn(bool on);
    // The right button's switch: the full-size pages read so far stay for the next time.
    void Toggle();
    // Reads the full-size pages through this loader (not owned); a new comic forgets the old.
    void SetLoader(PageLoader* loader);
    // Full-size reads asked for and not delivered yet.
    int PendingReads() const { return _pendingReads; }

    // Draws the lens for the scene point over one of the pages; nothing over a filler or
    // the background.
    void Show(const QPointF& point, ShownPage lower, ShownPage upper, const QColor& background);
    void Hide();
    // The scene was cleared, and the lens with it.
    void Forget() { _lens = nullptr; }
    bool Showing() const { return _lens != nullptr; }

signals:
    // A sharper source came for a lens on screen: draw it again where it stands.
    void SourceArrived();

private:
    struct Source {
        int page = -1;
        QImage image; // full resolution, or null while it is read
    };

    void FullPageArrived(int page, const QImage& image);
    static void DrawFrame(QPixmap& image);

    QGraphicsScene& _scene;
    QPointer<PageLoader> _loader;
    QGraphicsPixmapItem* _lens = nullptr;
    Source _sources[2]; // left and right side of the spread
    int _pendingReads = 0;
    bool _on = false;
};
