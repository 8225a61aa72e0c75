#include "reading/ComicView.h"

#include "reading/PageLoader.h"

#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>

#include <algorithm>
#include <cmath>

namespace {

Velloran::ComicState& Options() { return Velloran::ComicState::State(); }

// Read-ahead after the shown pages and read-behind before them.
constexpr int PagesAhead = 3;
constexpr int PagesBehind = 1;
constexpr int Unbounded = 1 << 20;
constexpr double ZoomStep = 1.25;
constexpr double SmallestZoom = 0.25;

int TwoPageStep() {
    const int moveNumber = Options().TwoPageMoveNumber();
    return moveNumber == 1 || moveNumber == 2 ? moveNumber : 2;
}

} // namespace

ComicView::ComicView(QWidget* parent) : QGraphicsView(parent) {
    setScene(&_scene);
    _colorConnection = Options().BackgroundColorChanged.connect([this](const char*) { DrawImage(); });
}

ComicView::~ComicView() { _colorConnection.disconnect(); }

void ComicView::Initialize(std::shared_ptr<const ComicDocument> document, int page) {
    Restart(page);
    _loader->Open(std::move(document));
}

void ComicView::Initialize(const char* path, int page) {
    Restart(page);
    _loader->Open(path ? path : "", Options().PageOrder());
}

void ComicView::Restart(int page) {
    // Until the comic is listed the target is the page asked for.
    _currentPage = page;
    _requestedPage = page;
    _state = Options().DefaultImageState();
    _view = Options().DefaultImageView();
    _moves.clear();
    _errorText.clear();
    _fileGone = false;
    _scene.clear();
    _magnifierItem = _lowerItem = _upperItem = _fillerItem = nullptr;
    _pageOnScene = false;
    _drawnWaiting = true;
    for (MagnifierSource& source : _magnifierSources)
        source = MagnifierSource();
    // A previous comic's loader goes with its reads still running; they end on their own.
    delete _loader;
    _loader = new PageLoader(this);
    _loader->SetBudget(Options().PageMemoryBudget());
    connect(_loader, &PageLoader::Opened, this, &ComicView::Opened);
    connect(_loader, &PageLoader::PageReady, this, &ComicView::PageArrived);
    connect(_loader, &PageLoader::FullPageReady, this, &ComicView::FullPageArrived);
    connect(_loader, &PageLoader::FileMissing, this, &ComicView::FileGone);
}

void ComicView::Opened(bool success) {
    if (!success) {
        _currentPage = -1;
        _errorText = tr("The file could not be read.").toStdString();
        _drawnWaiting = false;
        DrawText(QString::fromStdString(_errorText));
        return;
    }
    const int count = NumberOfPages();
    _currentPage = _requestedPage >= 0 && _requestedPage < count ? _requestedPage : 0;
    if (count == 0) {
        _errorText = tr("No pages exist in the file.").toStdString();
        _drawnWaiting = false;
        DrawText(QString::fromStdString(_errorText));
        return;
    }
    DrawImage();
    ResolveMoves();
}

void ComicView::FileGone() {
    _fileGone = true;
    _moves.clear();
    DrawImage();
}

int ComicView::NumberOfPages() const {
    return _loader && _loader->OpenStatus() == PageLoader::Status::Open ? _loader->PageCount() : 0;
}

bool ComicView::Settled() const {
    if (!_loader || _loader->OpenStatus() == PageLoader::Status::Opening || _loader->OpenStatus() == PageLoader::Status::Idle)
        return false;
    return _moves.empty() && !_drawnWaiting && _loader->PendingCount() == 0 && _fullRequests == 0;
}

Velloran::PageTurn ComicView::Turn() const {
    Velloran::PageTurn::Settings settings;
    settings.twoPages = _view == Velloran::ImageViewTwoPages;
    settings.step = TwoPageStep();
    settings.detectWide = Options().TwoPageAutodetectWidePage();
    settings.spreadOffset = _spreadOffset;
    const PageLoader* loader = _loader;
    return Velloran::PageTurn(NumberOfPages(), settings, [loader](int page) { return loader->Shape(page); });
}

// The box a page is decoded into before its size is known: what the fit mode gives a
// page of the viewport (half of it across for a spread), in device pixels.
QSize ComicView::DisplayBox(bool twoAcross) const {
    const double ratio = devicePixelRatioF();
    const int across = twoAcross ? 2 : 1;
    const int width = std::max(1, this->width() - 5) / across;
    const int height = std::max(1, this->height() - 5);
    double zoom = 1.0;
    switch (_state) {
    case Velloran::ImageStateFitToWidth:
        return QSize(static_cast<int>(std::ceil(width * ratio)), Unbounded);
    case Velloran::ImageStateFitToHeight:
        return QSize(Unbounded, static_cast<int>(std::ceil(height * ratio)));
    case Velloran::ImageStateScaled:
        zoom = std::max(1.0, _scaleFactor);
        break;
    default:
        break;
    }
    return QSize(static_cast<int>(std::ceil(width * ratio * zoom)), static_cast<int>(std::ceil(height * ratio * zoom)));
}

void ComicView::SetState(Velloran::ImageState state) { ChangeFit(state); }

void ComicView::ChangeFit(Velloran::ImageState state) {
    const bool changed = state != _state;
    _state = state;
    TransformImage();
    if (changed)
        emit FitChanged(_state);
}

void ComicView::SetView(Velloran::ImageView view) {
    if (view == _view)
        return;
    _view = view;
    DrawImage();
    ResolveMoves();
}

double ComicView::ScaleFactor() const {
    return _state == Velloran::ImageStateFitToWidthAndHeight ? 1.0 : _scaleFactor;
}

void ComicView::SetScaleFactor(double factor) {
    // The negated test also refuses NaN; infinity would make the transform non-finite.
    if (!(factor >= SmallestZoom) || !std::isfinite(factor))
        return;
    // Small differences are the slider echoing a fit mode's factor back.
    if (_scaleFactor - 0.1 < factor && factor < _scaleFactor + 0.1)
        return;
    ApplyScale(factor);
}

void ComicView::ApplyScale(double factor) {
    _scaleFactor = factor;
    ChangeFit(Velloran::ImageStateScaled);
    emit scaleChanged(_scaleFactor);
}

void ComicView::ZoomIn() { ApplyScale(std::min(16.0, ScaleFactor() * ZoomStep)); }

void ComicView::ZoomOut() { ApplyScale(std::max(SmallestZoom, ScaleFactor() / ZoomStep)); }

void ComicView::ZoomReset() { ChangeFit(Velloran::ImageStateFitToWidthAndHeight); }

void ComicView::PageForward() { Queue(MoveKind::Forward); }
void ComicView::PageBack() { Queue(MoveKind::Back); }
void ComicView::SetPage(int page) { Queue(MoveKind::GoTo, page); }
void ComicView::FirstPage() { Queue(MoveKind::First); }
void ComicView::LastPage() { Queue(MoveKind::Last); }

void ComicView::SetRightToLeft(bool on) {
    if (on == _rightToLeft)
        return;
    _rightToLeft = on;
    DrawImage();
}

void ComicView::SetSpreadOffset(bool on) {
    if (on == _spreadOffset)
        return;
    _spreadOffset = on;
    DrawImage();
    ResolveMoves();
}

void ComicView::Queue(MoveKind kind, int page, bool landAtEnd) {
    if (!_loader || _loader->OpenStatus() == PageLoader::Status::Failed || _fileGone)
        return;
    if (_loader->OpenStatus() == PageLoader::Status::Open && NumberOfPages() == 0)
        return;
    _landAtEnd = landAtEnd;
    _moves.emplace_back(kind, page);
    ResolveMoves();
}

// Applies the queued turns in order as far as the pages' shapes are known: each lands
// at once, so fast presses move the target without waiting for the pages between.
void ComicView::ResolveMoves() {
    if (!_loader || _loader->OpenStatus() != PageLoader::Status::Open || NumberOfPages() == 0)
        return;
    bool moved = false;
    while (!_moves.empty()) {
        const Velloran::PageTurn turn = Turn();
        const auto [kind, page] = _moves.front();
        Velloran::PageTurn::Move move;
        switch (kind) {
        case MoveKind::Forward:
            move = turn.Forward(_currentPage);
            break;
        case MoveKind::Back:
            move = turn.Back(_currentPage);
            break;
        case MoveKind::First:
            move = turn.First();
            break;
        case MoveKind::Last:
            move = turn.Last();
            break;
        case MoveKind::GoTo:
            move = turn.GoTo(page);
            break;
        }
        if (move.needs >= 0) {
            _loader->Request(move.needs, DisplayBox(_view == Velloran::ImageViewTwoPages), true);
            break;
        }
        _moves.pop_front();
        if (move.page >= 0 && move.page != _currentPage) {
            _currentPage = move.page;
            moved = true;
        }
    }
    if (moved) {
        _loader->CheckFile();
        DrawImage();
    } else if (_moves.empty()) {
        _landAtEnd = false; // nothing turned: a later redraw keeps its place
    }
}

QColor ComicView::BackgroundColor() const {
    return QColor(QString::fromUtf8(Options().BackgroundColor().c_str()));
}

void ComicView::DrawText(const QString& text) {
    _scene.clear();
    _magnifierItem = _lowerItem = _upperItem = _fillerItem = nullptr;
    _pageOnScene = false;
    _secondPageVisible = false;
    _scene.setBackgroundBrush(QBrush(BackgroundColor()));
    QFont font(QStringLiteral("Comic Sans"));
    font.setItalic(false);
    QGraphicsTextItem* item = _scene.addText(text, font);
    item->setDefaultTextColor(Qt::white);
    _scene.setSceneRect(_scene.itemsBoundingRect());
    // The text reads at its own size, whatever zoom the last page had.
    resetTransform();
    centerOn(0, 0);
    _landAtEnd = false;
}

void ComicView::DrawImage() {
    if (!_loader)
        return;
    if (_fileGone) {
        DrawText(tr("The file no longer exists."));
        Announce();
        return;
    }
    switch (_loader->OpenStatus()) {
    case PageLoader::Status::Open:
        break;
    case PageLoader::Status::Failed:
        DrawText(QString::fromStdString(_errorText));
        return;
    default:
        return;
    }
    if (NumberOfPages() == 0) {
        DrawText(QString::fromStdString(_errorText));
        return;
    }

    const Velloran::PageTurn::Spread spread = Turn().Show(_currentPage);
    if (spread.needs >= 0) {
        _drawnWaiting = true;
        _loader->Request(spread.needs, DisplayBox(true), true);
        return;
    }
    const bool twoAcross = spread.upper >= 0 || spread.filler;
    const QSize box = DisplayBox(twoAcross);
    const int last = std::max(spread.lower, spread.upper);
    for (int page : {spread.lower, spread.upper})
        if (page >= 0)
            _loader->Request(page, box, true);
    const LoadedPage* lower = _loader->Find(spread.lower);
    const LoadedPage* upper = spread.upper >= 0 ? _loader->Find(spread.upper) : nullptr;
    // Until the target pages are decoded the last ready picture stays, and nothing else
    // is read: the cores go to the pages the reader waits for.
    if (!lower || (spread.upper >= 0 && !upper)) {
        _loader->SetPosition(spread.lower, last, box, 0, 0);
        _drawnWaiting = true;
        return;
    }
    _loader->SetPosition(spread.lower, last, box, twoAcross ? 2 * PagesAhead : PagesAhead,
                         twoAcross ? 2 * PagesBehind : PagesBehind);
    Render(spread, *lower, upper);
}

void ComicView::Render(const Velloran::PageTurn::Spread& spread, const LoadedPage& lower, const LoadedPage* upper) {
    _drawnWaiting = false;
    _shown = spread;
    if (lower.failure != LoadedPage::Failure::None) {
        DrawText(lower.failure == LoadedPage::Failure::FileMissing ? tr("The file no longer exists.")
                                                                   : tr("The page could not be read."));
        Announce();
        return;
    }
    _scene.clear();
    _magnifierItem = _lowerItem = _upperItem = _fillerItem = nullptr;
    _secondPageVisible = false;
    _scene.setBackgroundBrush(QBrush(BackgroundColor()));

    // Scene units stay the page's full-size pixels; a display-sized decode is scaled up
    // to them, which the view transform undoes, so the page paints about 1:1.
    const auto addPage = [this](const LoadedPage& page) {
        QGraphicsPixmapItem* item = _scene.addPixmap(QPixmap::fromImage(page.image));
        item->setTransformationMode(Qt::SmoothTransformation);
        if (page.fullSize.width() > 0 && page.image.width() > 0)
            item->setScale(static_cast<double>(page.fullSize.width()) / page.image.width());
        return item;
    };
    _lowerItem = addPage(lower);
    _pageOnScene = true;

    QGraphicsPixmapItem* second = nullptr;
    if (upper && upper->failure == LoadedPage::Failure::None && !upper->image.isNull()) {
        _upperItem = addPage(*upper);
        _secondPageVisible = true;
        second = _upperItem;
    } else if (spread.upper >= 0 || spread.filler) {
        // An unreadable right-hand page counts as none: a blank of the page's size.
        QPixmap blank(lower.image.size());
        blank.fill(BackgroundColor());
        _fillerItem = _scene.addPixmap(blank);
        _fillerItem->setTransformationMode(Qt::SmoothTransformation);
        _fillerItem->setScale(_lowerItem->scale());
        second = _fillerItem;
    }
    if (second) {
        // Right to left the lower page sits on the right.
        if (_rightToLeft)
            _lowerItem->setPos(second->sceneBoundingRect().width(), 0);
        else
            second->setPos(_lowerItem->sceneBoundingRect().width(), 0);
    }
    _scene.setSceneRect(_scene.itemsBoundingRect());
    TransformImage();
    if (_rightToLeft)
        centerOn(_scene.sceneRect().right(), _landAtEnd ? _scene.sceneRect().bottom() : 0);
    else
        centerOn(0, _landAtEnd ? _scene.sceneRect().bottom() : 0);
    _landAtEnd = false;
    if (_lensAfterDraw) {
        _lensAfterDraw = false;
        MagnifyPoint(_lastMousePosition);
    }
    Announce();
}

void ComicView::Announce() {
    if (_currentPage == _announcedPage && _secondPageVisible == _announcedSecond)
        return;
    _announcedPage = _currentPage;
    _announcedSecond = _secondPageVisible;
    emit PageShown(_currentPage, _secondPageVisible);
}

void ComicView::PageArrived(int page) {
    if (_drawnWaiting) {
        DrawImage();
    } else if (_pageOnScene) {
        // A sharper decode of a page on screen is swapped in where it stands.
        const LoadedPage* loaded = _loader->Find(page);
        for (QGraphicsPixmapItem* item : {_lowerItem, _upperItem}) {
            const int shownPage = item == _lowerItem ? _shown.lower : _shown.upper;
            if (!item || shownPage != page || !loaded || loaded->image.isNull())
                continue;
            if (loaded->image.width() <= item->pixmap().width())
                continue;
            item->setPixmap(QPixmap::fromImage(loaded->image));
            item->setScale(static_cast<double>(loaded->fullSize.width()) / loaded->image.width());
            if (item == _lowerItem && _fillerItem)
                _fillerItem->setScale(item->scale() * item->pixmap().width() / std::max(1, _fillerItem->pixmap().width()));
        }
        ChooseItemSmoothing();
    }
    if (!_moves.empty())
        ResolveMoves();
}

void ComicView::TransformImage() {
    if (!_pageOnScene)
        return;
    resetTransform();
    const QRectF bounds = _scene.sceneRect();
    // A page without size: leave it unscaled rather than divide by zero.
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
    ChooseItemSmoothing();
    RequestSharperPages();
}

// A page decoded at the size it is shown paints about 1:1; smoothing it anyway would
// resample the whole page on every paint, so only pages really scaled are smoothed.
void ComicView::ChooseItemSmoothing() {
    for (QGraphicsPixmapItem* item : {_lowerItem, _upperItem, _fillerItem}) {
        if (!item)
            continue;
        const double shown = transform().m11() * item->scale() * devicePixelRatioF();
        item->setTransformationMode(std::abs(shown - 1.0) < 0.01 ? Qt::FastTransformation
                                                                 : Qt::SmoothTransformation);
    }
}

// After a zoom or resize the pages on screen may need more pixels than were decoded:
// a sharper decode is read in the background and swapped in when ready.
void ComicView::RequestSharperPages() {
    const double ratio = transform().m11() * devicePixelRatioF();
    for (int page : {_shown.lower, _shown.upper}) {
        const LoadedPage* loaded = page >= 0 ? _loader->Find(page) : nullptr;
        if (!loaded || !loaded->fullSize.isValid())
            continue;
        const QSize box(static_cast<int>(std::ceil(loaded->fullSize.width() * ratio)),
                        static_cast<int>(std::ceil(loaded->fullSize.height() * ratio)));
        _loader->Request(page, box, true);
    }
}
