/*
 * Declares a graphics view that owns its comic file, its scene and up to two decoded pages.
 * Setters and paging calls act at once on the scene, while the signals report what the user did
 * inside the view or a changed zoom, so that surrounding controls can follow. PageForward,
 * PageBack and SetPage emit no page signal themselves; a caller compares CurrentPage() before and
 * after.
 */
#pragma once

#include "ComicFile.h"
#include "ComicState.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>
#include <QPoint>

#include <boost/signals2/connection.hpp>

#include <map>
#include <memory>
#include <string>

class QGraphicsPixmapItem;

// Shows the pages of one open comic: one page or a two-page spread on a scene of its
// own, fitted by the current fit mode, with paging by click and (in full screen) by key,
// and a magnifying lens under the mouse.
class ComicView : public QGraphicsView {
    Q_OBJECT

public:
    explicit ComicView(QWidget* parent = nullptr);
    ~ComicView() override;

    void Initialize(const char* path, int page);

    int CurrentPage() const { return _currentPage; }
    int NumberOfPages() const { return static_cast<int>(_pages.size()); }
    bool SecondPageVisible() const { return _secondPageVisible; }

    Velloran::ImageState State() const { return _state; }
    void SetState(Velloran::ImageState state);
    Velloran::ImageView View() const { return _view; }
    void SetView(Velloran::ImageView view);
    double ScaleFactor() const;
    void SetScaleFactor(double factor);

    void PageForward();
    void PageBack();
    void SetPage(int page);

    bool Magnified() const { return _magnified; }
    void SetMagnified(bool on);

signals:
    void scaleChanged(double scale);
    // Sent after a paging click or key even if the page stayed the same, as at either end of the
    // comic.
    void UserPageChange();
    void ViewClosed();
    void ViewChanged(Velloran::ImageView view);
    void MagnificationChanged(bool magnified);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Files come from CreateComicFile and go back through its counterpart rather than through
    // delete.
    struct ComicFileDisposer {
        void operator()(Velloran::ComicFile* file) const { Velloran::ComicFile::DisposeComicFile(file); }
    };
    using PixmapSlot = std::unique_ptr<QPixmap>;

    void DrawImage();
    void CreateCurrentImage();
    void TransformImage();
    void PopulatePixmap(int page, PixmapSlot& slot);
    void ClearPixmaps();
    void MagnifyPoint(const QPoint& position);
    void DrawMagnifierFrame(QPixmap& image);
    void RemoveMagnifierItem();
    static void ReleaseMagnifierCaches();

    bool DetectsWidePages() const;
    bool IsWide(const PixmapSlot& slot) const;
    int TwoPageStep() const;
    QColor BackgroundColor() const;

    // Negative coordinates mean that no left click is in progress.
    QPoint _pressPoint{-1, -1};
    bool _secondPageVisible = false;
    // Stays -1 until a comic has been opened and after opening has failed.
    int _currentPage = -1;
    Velloran::ImageState _state = Velloran::ImageStateScaled;
    Velloran::ImageView _view = Velloran::ImageViewOnePage;
    // Relative to the scale at which the whole scene fits, not to the image's pixels.
    double _scaleFactor = 1.75;
    bool _magnified = false;
    std::unique_ptr<Velloran::ComicFile, ComicFileDisposer> _comicFile;
    std::map<int, std::string> _pages;
    QGraphicsScene _scene;
    boost::signals2::scoped_connection _colorConnection;
    PixmapSlot _currentPixmap;
    // Holds the page after _currentPage or nothing, also in one-page view, where paging fills it.
    PixmapSlot _nextPixmap;
    std::string _errorText;
    // Owned by the scene while it is in there; must be nulled whenever the scene is cleared.
    QGraphicsPixmapItem* _magnifierItem = nullptr;

    static int _openViews; // the magnifier's caches live while any view does
};
