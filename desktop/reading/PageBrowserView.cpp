#include "reading/PageBrowserView.h"

#include "ReaderOptions.h"
#include "common/ContrastColor.h"
#include "common/ReaderSettings.h"
#include "reading/PageLoader.h"
#include "reading/PageThumbnailDelegate.h"
#include "reading/PageThumbnailModel.h"

#include <QScrollBar>

#include <algorithm>

namespace {

const int BrowserWidthMargin = 40;
const int RowSpacing = 5;
// Room kept above and below a selected thumbnail scrolled into view.
const int VisibilityMargin = 50;

} // namespace

PageBrowserView::PageBrowserView(QWidget* parent)
    : QListView(parent), _model(new PageThumbnailModel(this)), _delegate(new PageThumbnailDelegate(this)),
      _thumbnailSize(Velloran::ReaderOptions().ThumbnailSize()) {
    setMinimumWidth(_thumbnailSize + BrowserWidthMargin);
    setMaximumWidth(_thumbnailSize + BrowserWidthMargin);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(0);
    _delegate->SetSide(_thumbnailSize);
    setItemDelegate(_delegate);
    setModel(_model);
    // Every row has the same size, so the list places 20,000 rows without asking each one.
    setUniformItemSizes(true);
    setSpacing(RowSpacing);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keys stay with the page view.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);

    _visibleRowsTimer.setSingleShot(true);
    _visibleRowsTimer.setInterval(0);
    connect(&_visibleRowsTimer, &QTimer::timeout, this, &PageBrowserView::UpdateVisibleRows);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, &_visibleRowsTimer, qOverload<>(&QTimer::start));
    connect(_model, &QAbstractItemModel::modelReset, &_visibleRowsTimer, qOverload<>(&QTimer::start));
    connect(_model, &QAbstractItemModel::modelReset, this, [this] {
        _model->SelectPage(_selected, _selectedSecond >= 0);
        if (isVisible())
            EnsureSelectedVisibility();
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit PageSelected(index.data(PageThumbnailModel::PageRole).toInt());
    });

    ApplyBackgroundColor(Velloran::ReaderOptions().BackgroundColor().c_str());
}

PageBrowserView::~PageBrowserView() = default;

void PageBrowserView::SetSettings(ReaderSettings& settings) {
    disconnect(_settingsConnection);
    _settings = &settings;
    ApplyBackgroundColor(settings.BackgroundColor().name().toLatin1().constData());
    ThumbnailSizeChanged(settings.ThumbnailSize());
    _settingsConnection = connect(&settings, &ReaderSettings::Changed, this, [this](ReaderSettings::Option option) {
        if (option == ReaderSettings::Option::BackgroundColor)
            ApplyBackgroundColor(_settings->BackgroundColor().name().toLatin1().constData());
        else if (option == ReaderSettings::Option::ThumbnailSize)
            ThumbnailSizeChanged(_settings->ThumbnailSize());
    });
}

void PageBrowserView::SetComic(const char* path) { _path = path ? path : ""; }

void PageBrowserView::SetLoader(PageLoader* loader) {
    _loader = loader;
    if (_loaded)
        _model->SetLoader(loader);
}

void PageBrowserView::LoadComic() {
    if (_loaded)
        return;
    _loaded = true;
    // Alone (no page view beside it) the browser reads through a loader of its own.
    if (!_loader) {
        auto* own = new PageLoader(this);
        own->Open(_path, _settings ? _settings->PageOrder() : Velloran::PageOrderNatural);
        _loader = own;
    }
    ApplyThumbnailBox();
    // Lists the pages now or once the loader is open; a comic that cannot be listed
    // leaves the column empty.
    _model->SetLoader(_loader);
}

int PageBrowserView::PendingThumbnails() const { return _model->PendingCount(); }

void PageBrowserView::SetRightToLeft(bool on) { _model->SetRightToLeft(on); }

bool PageBrowserView::RightToLeft() const { return _model->RightToLeft(); }

void PageBrowserView::SelectPage(int page, bool secondVisible) {
    // Kept as asked: a list not yet open shows it once it is.
    _selected = page;
    _selectedSecond = secondVisible ? page + 1 : -1;
    _model->SelectPage(page, secondVisible);
    EnsureSelectedVisibility();
}

void PageBrowserView::EnsureSelectedVisibility() {
    // The first page wins when both do not fit.
    if (_selectedSecond >= 0)
        EnsureRowVisible(_model->RowOf(_selectedSecond));
    if (_selected >= 0)
        EnsureRowVisible(_model->RowOf(_selected));
}

void PageBrowserView::EnsureRowVisible(int row) {
    if (row < 0 || row >= _model->PageCount())
        return;
    executeDelayedItemsLayout();
    const QRect rect = visualRect(_model->index(row));
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() - VisibilityMargin < 0)
        bar->setValue(bar->value() + rect.top() - VisibilityMargin);
    else if (rect.bottom() + VisibilityMargin >= height)
        bar->setValue(bar->value() + std::min(rect.bottom() + VisibilityMargin - height + 1, rect.top() - VisibilityMargin));
}

// A row at height y of the viewport, looking past the spacing between rows in the
// direction of step; -1 when there is none.
int PageBrowserView::RowNear(int y, int step) const {
    const int x = viewport()->width() / 2;
    for (int offset = 0; offset <= 2 * RowSpacing + 2; ++offset) {
        const QModelIndex found = indexAt(QPoint(x, y + offset * step));
        if (found.isValid())
            return found.row();
    }
    return -1;
}

void PageBrowserView::UpdateVisibleRows() {
    const int count = _model->PageCount();
    if (count == 0 || !isVisible())
        return;
    executeDelayedItemsLayout();
    int first = RowNear(0, 1);
    int last = RowNear(viewport()->height() - 1, -1);
    if (first < 0)
        first = 0;
    if (last < first)
        last = std::min(count - 1, first);
    _model->SetVisibleRows(first, last);
}

void PageBrowserView::ApplyThumbnailBox() {
    // Read at the size the row draws it, in device pixels: painted 1:1, never resampled
    // on each paint, and nothing decoded that is not shown.
    QSize shown = _delegate->ImageRect(QRect(0, 0, _thumbnailSize, _thumbnailSize), fontMetrics()).size();
    if (shown.isEmpty())
        shown = QSize(_thumbnailSize, _thumbnailSize);
    _model->SetThumbnailBox(shown * devicePixelRatioF());
}

void PageBrowserView::ApplyBackgroundColor(const char* color) {
    const QColor background(QString::fromUtf8(color));
    const QColor text(QString::fromStdString(ContrastColor::ForegroundFor(color)));
    QPalette colors = palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        colors.setColor(role, background);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        colors.setColor(role, text);
    setPalette(colors);
    viewport()->update();
}

void PageBrowserView::ThumbnailSizeChanged(int size) {
    if (size == _thumbnailSize)
        return;
    _thumbnailSize = size;
    setMinimumWidth(size + BrowserWidthMargin);
    setMaximumWidth(size + BrowserWidthMargin);
    _delegate->SetSide(size);
    // The rows take their new size; the near ones are read again at it.
    scheduleDelayedItemsLayout();
    if (_loaded)
        ApplyThumbnailBox();
    _visibleRowsTimer.start();
    EnsureSelectedVisibility();
}

void PageBrowserView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    LoadComic();
    EnsureSelectedVisibility();
    _visibleRowsTimer.start();
}

void PageBrowserView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    _visibleRowsTimer.start();
}
