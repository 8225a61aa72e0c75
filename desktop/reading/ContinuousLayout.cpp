/*
 * Keeps a ContinuousView and the reading session at the same place while page sizes still arrive
 * in the background. Opening lays the pages out without sizes; each batch from the provider then
 * goes through SizesFound to the view, whose LaidOut signal makes ApplyPlace return to the wanted
 * page and offset. Positions the view reports go through Moved to the session, but only while the
 * view is shown. _placing mutes both paths during moves made here, so a passing layout is not
 * recorded as the reader's place.
 */
#include "reading/ContinuousLayout.h"

#include "reading/ContinuousView.h"
#include "reading/DocumentBandProvider.h"
#include "reading/PageLoader.h"
#include "reading/ReadingSession.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {
constexpr int GuessPages = 8;
}

// The layout and the view are both children of `viewParent`, and the provider is a child of the
// layout. _provider is declared before _view, so it exists when the view is built on it.
ContinuousLayout::ContinuousLayout(ReadingSession* session, QWidget* viewParent)
    : QObject(viewParent), _session(session), _provider(new DocumentBandProvider(this)),
      _view(new ContinuousView(_provider, viewParent)) {
    _view->setObjectName(QStringLiteral("continuousView"));
    _view->hide();
    connect(_session, &ReadingSession::Opened, this, &ContinuousLayout::Opened);
    connect(_provider, &DocumentBandProvider::SizesFound, this, &ContinuousLayout::SizesFound);
    connect(_view, &ContinuousView::PositionChanged, this, &ContinuousLayout::Moved);
    connect(_view, &ContinuousView::LaidOut, this, &ContinuousLayout::ApplyPlace);
    // Moved by the reader: sizes arriving later keep the reader's place instead.
    connect(_view, &ContinuousView::ReaderScrolled, this, [this] { _placePage = -1; });
}

ContinuousLayout::~ContinuousLayout() = default;

void ContinuousLayout::Opened(bool success) {
    _open = success && _session->NumberOfPages() > 0;
    if (!_open)
        return;
    _provider->SetDocument(_session->Loader()->Document());
    // Laid out from the top first: not a place the reader went to.
    _placing = true;
    _view->SetPageSizes(std::vector<QSize>(std::size_t(_session->NumberOfPages())));
    _placing = false;
    _scanned = false;
    if (_guessing) {
        _guessCount = std::min(GuessPages, _session->NumberOfPages());
        _provider->ScanSizes(0, _guessCount);
    }
    if (_shown)
        StartScan();
    ApplyPlace();
}

void ContinuousLayout::StartScan() {
    if (_scanned || !_open)
        return;
    _scanned = true;
    // From the page shown on, so its size, which decides where the window lands, comes first.
    _provider->ScanSizes(std::max(0, _placePage), _session->NumberOfPages());
}

void ContinuousLayout::Show(int page, qint64 offset) {
    _shown = true;
    _placePage = page;
    _placeOffset = offset;
    StartScan();
    ApplyPlace();
}

void ContinuousLayout::Hide() {
    // With _shown false, Moved tells the session nothing more; the next Show brings its own place.
    _shown = false;
    _placePage = -1;
}

void ContinuousLayout::GuessStrip() {
    _guessing = true;
    if (_open) {
        _guessCount = std::min(GuessPages, _session->NumberOfPages());
        _provider->ScanSizes(0, _guessCount);
    }
}

void ContinuousLayout::SetCropSides(bool on) {
    if (_provider->CropSides() == on)
        return;
    _provider->SetCropSides(on);
    if (!_open)
        return;
    // Sizes change with the margins: read them again and draw every band anew.
    const Velloran::StripGeometry::Position current = _view->CurrentPosition();
    _placePage = std::max(0, current.page);
    _placeOffset = current.offset;
    _placing = true;
    _view->SetPageSizes(std::vector<QSize>(std::size_t(_session->NumberOfPages())));
    _placing = false;
    // Clearing _scanned lets StartScan read the sizes again; a hidden view waits for Show to do
    // it.
    _scanned = false;
    if (_shown)
        StartScan();
    ApplyPlace();
}

void ContinuousLayout::NextPage() {
    // Dropped before the move, as these commands do not send ReaderScrolled and the next LaidOut
    // would otherwise pull the view back.
    _placePage = -1;
    _view->NextPage();
}

void ContinuousLayout::PreviousPage() {
    _placePage = -1;
    _view->PreviousPage();
}

void ContinuousLayout::GoToPage(int page) {
    _placePage = -1;
    _view->GoToPage(page);
}

void ContinuousLayout::ApplyPlace() {
    if (!_open || !_shown || _placePage < 0 || _placing)
        return;
    _placing = true;
    _view->SetPosition(std::min(_placePage, _view->PageCount() - 1), _placeOffset);
    _placing = false;
    const Velloran::StripGeometry::Position current = _view->CurrentPosition();
    // Reports muted by _placing are made up for by one call here, with the place really reached.
    Moved(current.page, current.offset);
}

void ContinuousLayout::SizesFound(int first, const QList<QSize>& sizes) {
    _view->UpdatePageSizes(first, sizes); // lays out, which takes the place again
    if (!_guessing || first >= _guessCount)
        return;
    for (int i = 0; i < sizes.size() && first + i < _guessCount; ++i)
        _guessSizes.append(sizes[i]);
    if (_guessSizes.size() < _guessCount)
        return;
    _guessing = false;
    emit StripGuessed(LooksLikeStrip(_guessSizes));
}

void ContinuousLayout::Moved(int page, qint64 offset) {
    if (!_shown || page < 0 || _placing)
        return;
    _session->Follow(page, offset);
    emit PlaceChanged(page, offset);
}

// Counts only pages with a known size; 800x2400 is tall, since 2400 >= 3 * 800. More than half
// must be tall: 3 of 5 gives 6 > 5, while 2 of 4 gives 4 > 4 and fails. No known page gives false.
bool ContinuousLayout::LooksLikeStrip(const QList<QSize>& sizes) {
    int known = 0;
    int tall = 0;
    for (const QSize& size : sizes) {
        if (size.isEmpty())
            continue;
        ++known;
        if (qint64(size.height()) >= 3 * qint64(size.width()))
            ++tall;
    }
    return known > 0 && 2 * tall > known;
}

QIcon ContinuousLayout::Icon() {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(QColor(235, 235, 235));
    // With the one-pixel pen each box covers 7 rows: 1-7, 9-15 and 17-23, leaving one clear row
    // between them.
    for (int top : {1, 9, 17})
        painter.drawRect(QRect(6, top, 11, 6));
    return QIcon(pixmap);
}
