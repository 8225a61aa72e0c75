/*
 * Shows a scrolling column with one thumbnail label per page, marks the pages being read and emits
 * PageSelected on a click. The first showEvent runs LoadComic, which builds the labels once the
 * loader is open; pictures then arrive one by one through ThumbnailArrived. SetComic and SetLoader
 * belong before that first show, because the load is done only once. The labels are kept in
 * _labels under their zero-based page number, which selection, layout and arriving pictures all go
 * by.
 */
#include "reading/BrowserContent.h"

#include "ComicState.h"
#include "reading/DescribedPreviewLabel.h"
#include "common/ContrastColor.h"
#include "reading/PageLoader.h"

#include <QPainter>
#include <QShowEvent>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const int BrowserWidthMargin = 40;
const char* const SelectionStyle = "DescribedPreviewLabel { border: 3px solid green; }";

int CurrentThumbnailSize() { return Velloran::ComicState::State().ThumbnailSize(); }

} // namespace

const char* const BrowserContent::_previewDataNameText = "Text";
const char* const BrowserContent::_previewDataNamePage = "Page";
const char* const BrowserContent::_previewDataNameFile = "File";

BrowserContent::BrowserContent(QWidget* parent) : QScrollArea(parent), _thumbnailSize(CurrentThumbnailSize()) {
    _content = new QWidget(this);
    setWidget(_content);
    // Equal minimum and maximum fix the column's width: thumbnails of 128 give 168.
    // ThumbnailSizeChanged has to move both limits together.
    setMinimumWidth(_thumbnailSize + BrowserWidthMargin);
    setMaximumWidth(_thumbnailSize + BrowserWidthMargin);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(0);

    auto* layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    _content->adjustSize();

    ApplyBackgroundColor(Velloran::ComicState::State().BackgroundColor().c_str());
    _colorConnection = Velloran::ComicState::State().BackgroundColorChanged.connect(
        [this](const char* color) { ApplyBackgroundColor(color); });
    _sizeConnection = Velloran::ComicState::State().ThumbnailSizeChanged.connect(
        [this](int size) { ThumbnailSizeChanged(size); });
}

BrowserContent::~BrowserContent() = default;

void BrowserContent::SetComic(const char* path) { _path = path ? path : ""; }

void BrowserContent::SetLoader(PageLoader* loader) {
    // Cuts every signal from the old loader to this widget, so its late thumbnails can't land in
    // labels of the same page number.
    if (_loader)
        disconnect(_loader, nullptr, this, nullptr);
    _loader = loader;
    if (_loader)
        connect(_loader, &PageLoader::ThumbnailReady, this, &BrowserContent::ThumbnailArrived);
}

void BrowserContent::LoadComic() {
    if (_loaded)
        return;
    // Set before the outcome is known, so that showing the widget again neither opens the comic
    // twice nor retries a failed one.
    _loaded = true;
    // Alone (no page view beside it) the browser reads through a loader of its own.
    if (!_loader) {
        // Owned by this widget and connected before Open, so that no signal of the opening is
        // missed.
        auto* own = new PageLoader(this);
        SetLoader(own);
        own->Open(_path, Velloran::ComicState::State().PageOrder());
    }
    // A loader handed in may have finished opening before this widget was shown, so its status is
    // read instead of just waiting for the signal.
    switch (_loader->OpenStatus()) {
    case PageLoader::Status::Open:
        BuildList();
        break;
    case PageLoader::Status::Failed:
        break; // a comic that cannot be listed leaves the column empty; it is not retried
    default:
        // Still opening: the list is built when the signal comes. The check for empty labels keeps
        // a repeated signal from building it twice.
        connect(_loader, &PageLoader::Opened, this, [this](bool success) {
            if (success && _labels.empty())
                BuildList();
        });
        break;
    }
}

void BrowserContent::BuildList() {
    const int size = CurrentThumbnailSize();
    for (int i = 0; i < _loader->PageCount(); ++i) {
        // Captions count from 1 but the stored page from 0: the first label shows "1" and reports
        // page 0.
        const std::string caption = std::to_string(i + 1);
        auto* label = new DescribedPreviewLabel(_content);
        // The size is fixed before any picture is there, so the column doesn't shift as thumbnails
        // arrive.
        label->setFixedSize(size, size);
        label->AddData(_previewDataNameFile, _loader->EntryName(i).c_str());
        label->AddData(_previewDataNamePage, std::to_string(i).c_str());
        label->AddData(_previewDataNameText, caption.c_str());
        label->SetText(caption);
        connect(label, &DescribedPreviewLabel::Clicked, this, &BrowserContent::PreviewClicked);
        _labels[i] = label;
    }
    PlaceLabels();
    RequestThumbnails();
    EnsureSelectedVisibility();
}

void BrowserContent::SetRightToLeft(bool on) {
    if (on == _rightToLeft)
        return;
    // Kept even when there are no labels yet, since BuildList places them by this flag.
    _rightToLeft = on;
    if (_labels.empty())
        return;
    PlaceLabels();
    EnsureSelectedVisibility();
}

// The layout order is the reading order; each label keeps its page number, so a click
// still names its own page.
void BrowserContent::PlaceLabels() {
    QLayout* layout = _content->layout();
    // removeWidget only takes a label out of the layout; it stays a child of _content and is added
    // again below.
    for (const auto& entry : _labels)
        layout->removeWidget(entry.second);
    // With three pages, right to left puts page 2 at the top and page 0 at the bottom; the map
    // itself is left as it is.
    if (_rightToLeft) {
        for (auto entry = _labels.rbegin(); entry != _labels.rend(); ++entry)
            layout->addWidget(entry->second);
    } else {
        for (const auto& entry : _labels)
            layout->addWidget(entry.second);
    }
    _content->adjustSize();
}

// Every thumbnail is asked for at once in page order; the loader reads them below the
// priority of the pages the reader turns to.
void BrowserContent::RequestThumbnails() {
    // In device pixels: the labels show them at the screen's density.
    const int side = qRound(CurrentThumbnailSize() * devicePixelRatioF());
    // A thumbnail size of 128 on a screen of density 1.5 asks for 192 by 192.
    const QSize box(side, side);
    for (const auto& entry : _labels) {
        ++_pendingThumbnails;
        _loader->RequestThumbnail(entry.first, box);
    }
}

void BrowserContent::ThumbnailArrived(int page, const QImage& image) {
    // Held at zero, because more thumbnails may arrive than were asked for here.
    _pendingThumbnails = std::max(0, _pendingThumbnails - 1);
    const auto label = _labels.find(page);
    // A page that cannot be read keeps its "No Image" text.
    if (label != _labels.end() && !image.isNull())
        label->second->SetPixmap(QPixmap::fromImage(image));
}

void BrowserContent::SelectPage(int page, bool secondVisible) {
    // The old borders are cleared before the new ones are set, as the two pairs may overlap: going
    // from pages 4 and 5 to 5 and 6, label 5 would otherwise lose its new border.
    if (_selected)
        _selected->setStyleSheet(QString());
    if (_selectedSecond)
        _selectedSecond->setStyleSheet(QString());
    auto found = _labels.find(page);
    if (found != _labels.end()) {
        found->second->setStyleSheet(SelectionStyle);
        _selected = found->second;
    }
    if (secondVisible) {
        // The second page is always the next number, whichever way the column runs. After the last
        // page there is no such label and nothing is marked.
        auto second = _labels.find(page + 1);
        if (second != _labels.end()) {
            second->second->setStyleSheet(SelectionStyle);
            _selectedSecond = second->second;
        }
    }
    EnsureSelectedVisibility();
}

// Scrolling to the second label can push the first out of a short column, so the first is asked
// for again at the end and wins when both don't fit.
void BrowserContent::EnsureSelectedVisibility() {
    if (_selected)
        ensureWidgetVisible(_selected, 50, 50);
    if (_selectedSecond)
        ensureWidgetVisible(_selectedSecond, 50, 50);
    if (_selected)
        ensureWidgetVisible(_selected, 50, 50);
}

void BrowserContent::PreviewClicked(DescribedPreviewLabel* label) {
    // A null label or one without page data gives an empty string, and no signal is sent.
    const std::string page = label ? label->Data(_previewDataNamePage) : std::string();
    if (!page.empty())
        emit PageSelected(QString::fromStdString(page).toInt());
}

void BrowserContent::ApplyBackgroundColor(const char* color) {
    // The style is set on _content and so reaches the labels inside it. The green border is each
    // label's own style and survives a change of background.
    _content->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                .arg(QString::fromUtf8(color), QString::fromStdString(ContrastColor::ForegroundFor(color))));
}

void BrowserContent::ThumbnailSizeChanged(int size) {
    if (size == _thumbnailSize)
        return;
    _thumbnailSize = size;
    setMinimumWidth(CurrentThumbnailSize() + BrowserWidthMargin);
    setMaximumWidth(CurrentThumbnailSize() + BrowserWidthMargin);
    if (_labels.empty())
        return;
    // The labels are kept, and with them the selection and the order; only their size changes.
    // Each gets its caption again from its own data, and the pictures are then requested for the
    // new box.
    for (const auto& [page, label] : _labels) {
        label->setFixedSize(size, size);
        label->SetText(label->Data(_previewDataNameText));
    }
    RequestThumbnails();
    adjustSize();
    EnsureSelectedVisibility();
}

void BrowserContent::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Returns at once after the first show, so later ones only scroll back to the selected page.
    LoadComic();
    EnsureSelectedVisibility();
}

void BrowserContent::paintEvent(QPaintEvent* event) {
    QStyleOption option;
    option.initFrom(this);
    // A scroll area draws on its viewport, so the painter is opened there and not on the widget
    // itself.
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // Ended before the base class paints, since a viewport can have only one active painter at a
    // time.
    painter.end();
    QScrollArea::paintEvent(event);
}
