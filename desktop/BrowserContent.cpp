/*
 * Fills a scrolling column with one clickable label per page and loads the pictures in the
 * background, one at a time. The first show event runs LoadComic, so SetComic has to come before
 * it. Labels go into a queue of load requests; RunLoadQueue starts a reader for the front entry,
 * and ImageReader takes the result, removes that entry and starts the next. An entry stays at the
 * front while it is being read, which is how callers tell that a read is under way. A new
 * thumbnail size queues the labels again, and a click comes back out as PageSelected.
 */
#include "BrowserContent.h"

#include "ComicFile.h"
#include "ComicState.h"
#include "DescribedPreviewLabel.h"
#include "DesktopComicUtilities.h"

#include <QPainter>
#include <QShowEvent>
#include <QStyleOption>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

// Added to the thumbnail size for the fixed column width: thumbnails of 150 give a column of 190.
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
    // Both handlers capture this; the scoped connections cut them off when the column is
    // destroyed.
    _colorConnection = Velloran::ComicState::State().BackgroundColorChanged.connect(
        [this](const char* color) { ApplyBackgroundColor(color); });
    _sizeConnection = Velloran::ComicState::State().ThumbnailSizeChanged.connect(
        [this](int size) { ThumbnailSizeChanged(size); });
}

BrowserContent::~BrowserContent() = default;

void BrowserContent::SetComic(const char* path) { _path = path ? path : ""; }

void BrowserContent::LoadComic() {
    if (_loaded)
        return;
    // A comic that cannot be listed leaves the column empty; it is not retried.
    try {
        std::unique_ptr<Velloran::ComicFile> comic(Velloran::ComicFile::CreateComicFile(_path.c_str()));
        comic->Initialize();
        const std::vector<std::string> pages = comic->ImageList();
        // Counted before this method adds its own entries, so RunLoadQueue can tell a fresh queue
        // from one already being worked through.
        const int runningCount = static_cast<int>(_loadQueue.size());
        const int size = CurrentThumbnailSize();
        for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
            const std::string caption = std::to_string(i + 1);
            auto* label = new DescribedPreviewLabel(_content);
            label->setFixedSize(size, size);
            label->AddData(_previewDataNameFile, pages[i].c_str());
            // The stored page is zero-based while the caption counts from one: the first label
            // carries "0" and shows "1".
            label->AddData(_previewDataNamePage, std::to_string(i).c_str());
            label->AddData(_previewDataNameText, caption.c_str());
            label->SetText(caption);
            connect(label, &DescribedPreviewLabel::Clicked, this, &BrowserContent::PreviewClicked);
            _content->layout()->addWidget(label);
            _labels[i] = label;
            _loadQueue.push_back({_path, pages[i], label});
        }
        _content->adjustSize();
        RunLoadQueue(runningCount);
    } catch (...) {
    }
    _loaded = true;
}

void BrowserContent::RunLoadQueue(int runningCount) {
    if (runningCount != 0 || _loadQueue.empty())
        return;
    const LoadRequest& request = _loadQueue.front();
    // The size is looked up when a read starts, not when it is queued, so entries that waited
    // through a size change are read at the new size.
    _reader.reset(new ComicImageReader(request.path.c_str(), request.file.c_str(), CurrentThumbnailSize(),
                                       CurrentThumbnailSize()));
    connect(_reader.get(), &ComicImageReader::ReadComplete, this, &BrowserContent::ImageReader);
    _reader->start();
}

// Runs on the interface thread: the reader emits from its own thread, so Qt queues the call to
// this object.
void BrowserContent::ImageReader(ComicImageReader* reader, bool success, QImage* map) {
    // A queued notification can arrive after its reader was replaced, so the address is compared
    // before anything is read through it.
    if (reader != _reader.get())
        return;
    // Ownership moves here, which keeps map pointing at a live image after the reader is gone.
    std::unique_ptr<QImage> image = reader->TakeImage();
    DescribedPreviewLabel* target = nullptr;
    if (!_loadQueue.empty() && _loadQueue.front().path == reader->Path() && _loadQueue.front().file == reader->File()) {
        target = _loadQueue.front().label;
        // A page that failed leaves the queue as well, so it cannot hold up the ones behind it.
        _loadQueue.pop_front();
    }
    // Deleted now when its thread has ended in time, otherwise as soon as it has.
    reader->wait(3000);
    _reader.reset();
    if (success && map && image && target)
        target->SetPixmap(QPixmap::fromImage(*image));
    // No reader is left at this point, so 0 is passed even if entries are waiting; an empty queue
    // ends the chain.
    RunLoadQueue(0);
}

void BrowserContent::SelectPage(int page, bool secondVisible) {
    // Clearing the label's own style removes the border only; the colours come from the style
    // sheet of _content.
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
        auto second = _labels.find(page + 1);
        if (second != _labels.end()) {
            second->second->setStyleSheet(SelectionStyle);
            _selectedSecond = second->second;
        }
    }
    EnsureSelectedVisibility();
}

void BrowserContent::EnsureSelectedVisibility() {
    if (_selected)
        ensureWidgetVisible(_selected, 50, 50);
    if (_selectedSecond)
        ensureWidgetVisible(_selectedSecond, 50, 50);
    // The first page is brought into view again because scrolling to the second may have pushed it
    // out; when both do not fit, the first wins.
    if (_selected)
        ensureWidgetVisible(_selected, 50, 50);
}

void BrowserContent::PreviewClicked(DescribedPreviewLabel* label) {
    const std::string page = label ? label->Data(_previewDataNamePage) : std::string();
    // A label without a page number is ignored, since toInt would turn the empty text into page 0.
    if (!page.empty())
        emit PageSelected(QString::fromStdString(page).toInt());
}

void BrowserContent::ApplyBackgroundColor(const char* color) {
    _content->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                .arg(QString::fromUtf8(color), QString::fromStdString(DesktopComicUtilities::GetForegroundContrastColor(color))));
}

void BrowserContent::ThumbnailSizeChanged(int size) {
    if (size == _thumbnailSize)
        return;
    _thumbnailSize = size;
    setMinimumWidth(CurrentThumbnailSize() + BrowserWidthMargin);
    setMaximumWidth(CurrentThumbnailSize() + BrowserWidthMargin);
    // Before loading there are no labels to resize, and LoadComic will ask for the current size
    // itself.
    if (!_loaded)
        return;
    // With three entries still waiting this is 3 and the running read carries on through the
    // longer queue; with none it is 0 and a new read starts.
    const int runningCount = static_cast<int>(_loadQueue.size());
    for (const auto& [page, label] : _labels) {
        label->setFixedSize(size, size);
        label->SetText(label->Data(_previewDataNameText));
        // A read already under way may still deliver the old size; this later entry for the same
        // label then replaces it.
        _loadQueue.push_back({_path, label->Data(_previewDataNameFile), label});
    }
    RunLoadQueue(runningCount);
    adjustSize();
    EnsureSelectedVisibility();
}

void BrowserContent::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    LoadComic();
    EnsureSelectedVisibility();
}

void BrowserContent::paintEvent(QPaintEvent* event) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // Ended before the base class is called, as a paint device takes only one active painter at a
    // time.
    painter.end();
    QScrollArea::paintEvent(event);
}
