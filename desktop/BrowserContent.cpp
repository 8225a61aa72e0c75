#include "BrowserContent.h"

#include "DescribedPreviewLabel.h"

#include <QPainter>
#include <QShowEvent>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

const int BrowserWidthMargin = 40;
const char* const SelectionStyle = "DescribedPreviewLabel { border: 3px solid green; }";

// Until the comic state is available: its defaults.
int CurrentThumbnailSize() { return 150; }
std::string CurrentBackgroundColor() { return "#000000"; }
std::string ContrastColor(const char*) { return "#FFFFFF"; }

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

    ApplyBackgroundColor(CurrentBackgroundColor().c_str());
}

BrowserContent::~BrowserContent() = default;

void BrowserContent::SetComic(const char* path) { _path = path ? path : ""; }

void BrowserContent::LoadComic() {
    if (_loaded)
        return;
    _loaded = true;
}

void BrowserContent::RunLoadQueue(int runningCount) {
    if (runningCount != 0 || _loadQueue.empty())
        return;
    const LoadRequest& request = _loadQueue.front();
    _reader.reset(new ComicImageReader(request.path.c_str(), request.file.c_str(), CurrentThumbnailSize(),
                                       CurrentThumbnailSize()));
    connect(_reader.get(), &ComicImageReader::ReadComplete, this, &BrowserContent::ImageReader);
    _reader->start();
}

void BrowserContent::ImageReader(ComicImageReader* reader, bool success, QImage* map) {
    if (reader != _reader.get())
        return;
    std::unique_ptr<QImage> image = reader->TakeImage();
    DescribedPreviewLabel* target = nullptr;
    if (!_loadQueue.empty() && _loadQueue.front().path == reader->Path() && _loadQueue.front().file == reader->File()) {
        target = _loadQueue.front().label;
        _loadQueue.pop_front();
    }
    // Deleted now when its thread has ended in time, otherwise as soon as it has.
    reader->wait(3000);
    _reader.reset();
    if (success && map && image && target)
        target->SetPixmap(QPixmap::fromImage(*image));
    RunLoadQueue(0);
}

void BrowserContent::SelectPage(int page, bool secondVisible) {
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
    if (_selected)
        ensureWidgetVisible(_selected, 50, 50);
}

void BrowserContent::PreviewClicked(DescribedPreviewLabel* label) {
    const std::string page = label ? label->Data(_previewDataNamePage) : std::string();
    if (!page.empty())
        emit PageSelected(QString::fromStdString(page).toInt());
}

void BrowserContent::ApplyBackgroundColor(const char* color) {
    _content->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                .arg(QString::fromUtf8(color), QString::fromStdString(ContrastColor(color))));
}

void BrowserContent::ThumbnailSizeChanged(int) {}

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
    painter.end();
    QScrollArea::paintEvent(event);
}
