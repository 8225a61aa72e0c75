/*
 * Opens a comic, holds the decoded current and following page in two slots, and draws them as one
 * page or a spread scaled to the viewport. Paging, jumps and view changes lead to DrawImage, which
 * rebuilds the scene through CreateCurrentImage and then has TransformImage apply the fit mode.
 * The slots are tied to the page number: _currentPixmap belongs to _currentPage and _nextPixmap to
 * the page after it, so code that changes the number must move or clear both. Initialize must run
 * before there is anything to page through.
 */
#include "ComicView.h"

#include "DesktopComicUtilities.h"
#include "FileException.h"
#include "VByteArray.h"
#include "VException.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

Velloran::ComicState& Options() { return Velloran::ComicState::State(); }

} // namespace

ComicView::ComicView(QWidget* parent) : QGraphicsView(parent) {
    ++_openViews;
    setScene(&_scene);
    _colorConnection = Options().BackgroundColorChanged.connect([this](const char*) { DrawImage(); });
}

ComicView::~ComicView() {
    // The color signal calls DrawImage on this view, so it is cut before the pixmaps and the scene
    // are torn down.
    _colorConnection.disconnect();
    ClearPixmaps();
    // Enlargements of huge pages are large: let them go with the last view.
    if (--_openViews == 0)
        ReleaseMagnifierCaches();
}

// A failure while opening or listing is swallowed and leaves no file, no pages and _currentPage at
// -1, because the page number is assigned last. DrawImage then puts an error text in place of the
// page.
void ComicView::Initialize(const char* path, int page) {
    _currentPage = -1;
    _state = Options().DefaultImageState();
    _view = Options().DefaultImageView();
    // Images and page names of a previously opened comic must not leak into this one.
    ClearPixmaps();
    _pages.clear();
    try {
        _comicFile.reset();
        _comicFile.reset(Velloran::ComicFile::CreateComicFile(path));
        _comicFile->Initialize();
        int index = 0;
        // Keys run from 0 without gaps, which lets other methods take NumberOfPages() as the upper
        // bound.
        for (const auto& name : _comicFile->ImageList())
            _pages[index++] = name;
        // A remembered page that is not in the list falls back to the first: 40 in a comic of 30
        // pages gives 0.
        _currentPage = _pages.count(page) ? page : 0;
    } catch (...) {
        _comicFile.reset();
        _pages.clear();
    }
    DrawImage();
}

void ComicView::SetState(Velloran::ImageState state) {
    _state = state;
    TransformImage();
}

void ComicView::SetView(Velloran::ImageView view) {
    if (view == _view)
        return;
    _view = view;
    DrawImage();
}

double ComicView::ScaleFactor() const {
    return _state == Velloran::ImageStateFitToWidthAndHeight ? 1.0 : _scaleFactor;
}

void ComicView::SetScaleFactor(double factor) {
    // The negated test also refuses NaN; infinity would make the transform non-finite.
    if (!(factor >= 1.0) || !std::isfinite(factor))
        return;
    // Near-equal factors are dropped, which also ends the round trip through the zoom slider.
    // Fitting to width may announce 1.333; the slider stores 133 and sends back 1.33, which is
    // within 0.1 and must not turn the fit mode into the scaled mode.
    if (_scaleFactor - 0.1 < factor && factor < _scaleFactor + 0.1)
        return;
    _scaleFactor = factor;
    _state = Velloran::ImageStateScaled;
    TransformImage();
    emit scaleChanged(_scaleFactor);
}

void ComicView::SetPage(int page) {
    if (!_pages.count(page))
        return;
    _currentPage = page;
    // PopulatePixmap leaves a filled slot alone, so without this the old page would be drawn under
    // the new number.
    ClearPixmaps();
    DrawImage();
}

bool ComicView::DetectsWidePages() const { return Options().TwoPageAutodetectWidePage(); }

bool ComicView::IsWide(const PixmapSlot& slot) const {
    return slot && DesktopComicUtilities::IsPixmapDoublePage(*slot);
}

// A setting other than 1 or 2 counts as 2.
int ComicView::TwoPageStep() const {
    const int moveNumber = Options().TwoPageMoveNumber();
    return moveNumber == 1 || moveNumber == 2 ? moveNumber : 2;
}

QColor ComicView::BackgroundColor() const {
    return QColor(QString::fromUtf8(Options().BackgroundColor().c_str()));
}

// Moves one or two pages and reuses what is already decoded. With a step of 2 at page 4, page 6
// becomes current and 7 next; if 5 is wide, or 6 does not exist, only 5 becomes current. A wide
// current page stands alone, so it is left by a step of one.
void ComicView::PageForward() {
    int step = 1;
    if (_view == Velloran::ImageViewTwoPages)
        step = DetectsWidePages() && IsWide(_currentPixmap) ? 1 : TwoPageStep();

    PopulatePixmap(_currentPage + 1, _nextPixmap);
    PixmapSlot afterNext;
    PixmapSlot secondAfterNext;
    PopulatePixmap(_currentPage + 2, afterNext);
    if (step == 2)
        PopulatePixmap(_currentPage + 3, secondAfterNext);
    // Past the last page, or when the next one cannot be fetched, the current page simply stays on
    // screen.
    if (!_nextPixmap)
        return;

    if (step == 1 || !afterNext || (DetectsWidePages() && IsWide(_nextPixmap))) {
        _currentPage += 1;
        _currentPixmap = std::move(_nextPixmap);
        _nextPixmap = std::move(afterNext);
    } else {
        _currentPage += 2;
        _currentPixmap = std::move(afterNext);
        _nextPixmap = std::move(secondAfterNext);
    }
    DrawImage();
}

void ComicView::PageBack() {
    const int step = _view == Velloran::ImageViewTwoPages ? TwoPageStep() : 1;

    PixmapSlot previous;
    PixmapSlot secondPrevious;
    PopulatePixmap(_currentPage - 1, previous);
    if (step == 2)
        PopulatePixmap(_currentPage - 2, secondPrevious);
    if (!previous)
        return;

    // Two wide pages, or a wide and a narrow one, cannot form a spread, so going back from page 6
    // then shows 5 instead of 4 and 5. The old current page becomes the next one, which keeps the
    // slots in step with the number.
    if (step == 1 || !secondPrevious || (DetectsWidePages() && (IsWide(previous) || IsWide(secondPrevious)))) {
        _currentPage -= 1;
        _nextPixmap = std::move(_currentPixmap);
        _currentPixmap = std::move(previous);
    } else {
        _currentPage -= 2;
        _currentPixmap = std::move(secondPrevious);
        _nextPixmap = std::move(previous);
    }
    DrawImage();
}

// Fills the slot or leaves it empty, without throwing: numbers such as -1 or one past the end have
// no entry, and this is how paging finds both ends. The archive is checked even for a filled slot,
// so a cached page is dropped once the file is gone.
void ComicView::PopulatePixmap(int page, PixmapSlot& slot) {
    try {
        const auto entry = _pages.find(page);
        if (!_comicFile || entry == _pages.end()) {
            slot.reset();
            return;
        }
        const QFileInfo archive(QString::fromUtf8(_comicFile->FilePath().c_str()));
        if (!archive.exists() || !archive.isFile()) {
            slot.reset();
            return;
        }
        // Which page the slot holds is not checked; callers must have kept it matched to the
        // number.
        if (slot)
            return;
        Velloran::VByteArray bytes;
        _comicFile->GetFile(entry->second.c_str(), bytes);
        slot = std::make_unique<QPixmap>(DesktopComicUtilities::ConvertRawImageToPixmap(bytes, -1, -1));
    } catch (...) {
        slot.reset();
    }
}

void ComicView::ClearPixmaps() {
    _currentPixmap.reset();
    _nextPixmap.reset();
}

void ComicView::DrawImage() {
    _scene.clear();
    // Clearing the scene has just deleted the lens item; a pointer left behind would be deleted
    // again by RemoveMagnifierItem.
    _magnifierItem = nullptr;
    _scene.setBackgroundBrush(QBrush(BackgroundColor()));
    CreateCurrentImage();
    // An automatic scene rectangle only grows, so it is set anew for each page. The magnifier also
    // derives its lens size from its height.
    _scene.setSceneRect(_scene.itemsBoundingRect());
    TransformImage();
    centerOn(0, 0);
}

void ComicView::CreateCurrentImage() {
    _secondPageVisible = false;
    try {
        if (!_comicFile)
            throw Velloran::FileException(tr("The file could not be read.").toUtf8().constData());
        if (_pages.empty())
            throw Velloran::FileException(tr("No pages exist in the file.").toUtf8().constData());

        PopulatePixmap(_currentPage, _currentPixmap);
        // The archive vanished or the entry is damaged since the comic was opened.
        if (!_currentPixmap)
            throw Velloran::FileException(tr("The page could not be read.").toUtf8().constData());
        QGraphicsPixmapItem* first = _scene.addPixmap(*_currentPixmap);
        first->setTransformationMode(Qt::SmoothTransformation);

        if (_view != Velloran::ImageViewTwoPages)
            return;
        if (DetectsWidePages() && IsWide(_currentPixmap))
            return;

        QPixmap right;
        if (_currentPage + 1 < NumberOfPages()) {
            // An unreadable next page leaves the slot empty and is treated as no next page.
            PopulatePixmap(_currentPage + 1, _nextPixmap);
            if (_nextPixmap && !(DetectsWidePages() && IsWide(_nextPixmap))) {
                right = *_nextPixmap;
                _secondPageVisible = true;
            }
        }
        // Without a usable right page, a blank one of the left page's size in the background color
        // takes its place, so a lone page keeps its position and scale within the spread.
        if (!_secondPageVisible) {
            right = QPixmap(_currentPixmap->size());
            if (!right.isNull())
                right.fill(BackgroundColor());
        }
        QGraphicsPixmapItem* second = _scene.addPixmap(right);
        second->setTransformationMode(Qt::SmoothTransformation);
        // The pages touch without a gap; MagnifyPoint relies on this when it takes an x beyond the
        // left page's width as the right page.
        second->setPos(first->boundingRect().width(), first->y());
    } catch (const Velloran::VException& error) {
        ClearPixmaps();
        _errorText = error.what();
    } catch (...) {
        ClearPixmaps();
        _errorText = tr("The file could not be read.").toStdString();
    }

    if (!_currentPixmap && !_errorText.empty()) {
        QFont font(QStringLiteral("Comic Sans"));
        font.setItalic(false);
        QGraphicsTextItem* text = _scene.addText(QString::fromUtf8(_errorText.c_str()), font);
        text->setDefaultTextColor(Qt::white);
    }
}

// The zoom factor is relative to the fit-all scale, so a chosen zoom survives resizing. For a
// 1000x2000 page in an 805x605 view the ratios are 0.8 and 0.3: fit-all uses 0.3, and fitting to
// width stores 0.8 / 0.3, about 2.67. The factor is stored before the signal goes out, because the
// slider's answer is compared with it.
void ComicView::TransformImage() {
    if (!_currentPixmap)
        return;
    resetTransform();
    const QRectF bounds = _scene.itemsBoundingRect();
    // A page that did not decode has no size: leave it unscaled rather than divide by zero.
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return;
    // A view squeezed below the margin still gets a positive scale, never a mirrored or singular one.
    const double widthRatio = std::max(1, width() - 5) / bounds.width();
    const double heightRatio = std::max(1, height() - 5) / bounds.height();
    const double fitAllRatio = widthRatio > heightRatio ? heightRatio : widthRatio;

    switch (_state) {
    case Velloran::ImageStateFitToWidthAndHeight:
        _scaleFactor = 1.0;
        scale(fitAllRatio, fitAllRatio);
        emit scaleChanged(1.0);
        break;
    case Velloran::ImageStateScaled:
        scale(fitAllRatio * _scaleFactor, fitAllRatio * _scaleFactor);
        break;
    case Velloran::ImageStateFitToWidth:
        _scaleFactor = widthRatio / fitAllRatio;
        scale(widthRatio, widthRatio);
        emit scaleChanged(_scaleFactor);
        break;
    default:
        _scaleFactor = heightRatio / fitAllRatio;
        scale(heightRatio, heightRatio);
        emit scaleChanged(_scaleFactor);
        break;
    }
}

void ComicView::keyPressEvent(QKeyEvent* event) {
    // Only the full-screen window handles keys itself; embedded, the main window does.
    if (windowModality() != Qt::ApplicationModal) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    const auto command = DesktopComicUtilities::CheckKeyCombination(event);
    using Command = decltype(command);
    switch (command) {
    case Command::FullScreen:
        close();
        break;
    case Command::PageForward:
        PageForward();
        emit UserPageChange();
        break;
    case Command::PageBack:
        PageBack();
        emit UserPageChange();
        break;
    case Command::FitWidth:
        _state = Velloran::ImageStateFitToWidth;
        TransformImage();
        break;
    case Command::FitHeight:
        _state = Velloran::ImageStateFitToHeight;
        TransformImage();
        break;
    case Command::FitAll:
        _state = Velloran::ImageStateFitToWidthAndHeight;
        TransformImage();
        break;
    case Command::OnePage:
        SetView(Velloran::ImageViewOnePage);
        emit ViewChanged(_view);
        break;
    case Command::TwoPages:
        SetView(Velloran::ImageViewTwoPages);
        emit ViewChanged(_view);
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        break;
    }
}

void ComicView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressPoint = event->position().toPoint();
    } else {
        // Marks that no left click is pending, so releasing another button does not turn the page.
        _pressPoint = QPoint(-1, -1);
        if (event->button() == Qt::RightButton) {
            _magnified = !_magnified;
            RemoveMagnifierItem();
            emit MagnificationChanged(_magnified);
            // Drawn after the signal: a connected toggle button answers with SetMagnified, which
            // removes the lens.
            MagnifyPoint(event->position().toPoint());
        }
    }
    QGraphicsView::mousePressEvent(event);
}

void ComicView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // Only a press and release on the same pixel count as a click, so a drag does not page. In a
    // view 800 wide, x = 399 goes back and x = 400 goes forward.
    if (_pressPoint.x() >= 0 && _pressPoint.y() >= 0 && _pressPoint == position) {
        if (_pressPoint.x() < width() / 2)
            PageBack();
        else
            PageForward();
        // Paging rebuilt the scene and took the lens with it.
        MagnifyPoint(position);
        emit UserPageChange();
    }
    _pressPoint = QPoint(-1, -1);
    QGraphicsView::mouseReleaseEvent(event);
}

void ComicView::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
    MagnifyPoint(event->position().toPoint());
}

void ComicView::resizeEvent(QResizeEvent* event) {
    TransformImage();
    QGraphicsView::resizeEvent(event);
}

void ComicView::closeEvent(QCloseEvent* event) {
    // Closing the full-screen window hands the view back to its tab instead.
    event->ignore();
    emit ViewClosed();
}
