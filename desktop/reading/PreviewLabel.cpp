#include "reading/PreviewLabel.h"

#include "common/DesktopLogging.h"

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QImageReader>
#include <QMouseEvent>
#include <QResizeEvent>

PreviewLabel::PreviewLabel(QWidget* parent) : QLabel(parent), _failText(tr("Preview Failed")) {}

// A running reader is not deleted here: _reader hands it to Dispose.
PreviewLabel::~PreviewLabel() = default;

void PreviewLabel::SetImage(const char* path, const char* file) {
    qCDebug(previewLog).noquote() << "PreviewLabel"
                       << "Setting image: " << QString::fromUtf8(path ? path : "") << ", "
                       << (file ? QString::fromUtf8(file) : QStringLiteral("NULL"));
    _queue.push_back({path ? path : "", file ? file : "", file == nullptr});
    if (_reading)
        return;
    while (_queue.size() > 1)
        _queue.pop_front();
    StartReader(_queue.front());
}

void PreviewLabel::StartReader(const ReadRequest& request) {
    // Replacing the pointer disposes of the previous reader, which is parked until
    // its thread ends should that still be running.
    _reader.reset(new ComicImageReader(request.path.c_str(), request.titleImage ? nullptr : request.file.c_str(), -1,
                                       -1));
    connect(_reader.get(), &ComicImageReader::ReadComplete, this, &PreviewLabel::ImageReader);
    _reader->start();
    _reading = true;
}

void PreviewLabel::ImageReader(ComicImageReader* reader, bool success, QImage* map) {
    // Only the current reader's result counts; a result of a reader already let
    // go of stays with that reader, which frees it.
    if (reader != _reader.get())
        return;
    try {
        qCDebug(previewLog).noquote() << "PreviewLabel"
                           << "Read completed for image: " << QString::fromStdString(reader->Path()) << ", "
                           << QString::fromStdString(reader->File()) << " with result "
                           << (success ? "true" : "false");
        std::unique_ptr<QImage> image = reader->TakeImage();
        if (success && map && image) {
            SetImage(QPixmap::fromImage(*image));
        } else {
            // Forget the previous image too, or the next resize would paint it
            // over the failure text.
            _image.reset();
            setText(_failText);
        }
        image.reset();

        if (!_queue.empty())
            _queue.pop_front();
        // The finished reader's thread may still be ending: replacing it hands it to
        // Dispose, which deletes it once the thread is done, so nothing waits here.
        if (_queue.empty()) {
            _reading = false;
            return;
        }
        while (_queue.size() > 1) {
            qCDebug(previewLog).noquote() << "PreviewLabel"
                               << "Popped past read [Thread] for " << QString::fromStdString(_queue.front().path);
            _queue.pop_front();
        }
        qCDebug(previewLog).noquote() << "PreviewLabel"
                           << "Starting reader [Thread] for " << QString::fromStdString(_queue.front().path);
        StartReader(_queue.front());
    } catch (...) {
        // Called from the event loop, which an exception must not cross.
        qCWarning(previewLog) << "The preview reader failed to start";
        _reading = false;
    }
}

void PreviewLabel::SetImage(const QPixmap& image) {
    _image = std::make_unique<QPixmap>(image);
    ShowScaledImage();
}

void PreviewLabel::SetImage(QByteArray& bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoDetectImageFormat(true);
    SetImage(QPixmap::fromImage(reader.read()));
}

void PreviewLabel::ShowScaledImage() {
    if (_image->isNull())
        setPixmap(QPixmap());
    else
    {
        // Scaled in device pixels, so a high-density screen shows the image sharp.
        const qreal ratio = devicePixelRatioF();
        QPixmap scaled = _image->scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        setPixmap(scaled);
    }
}

void PreviewLabel::AddData(const char* key, const char* value) { _data[key ? key : ""] = value ? value : ""; }

std::string PreviewLabel::Data(const char* key) const {
    auto found = _data.find(key ? key : "");
    return found == _data.end() ? std::string() : found->second;
}

void PreviewLabel::mousePressEvent(QMouseEvent* event) {
    _pressed = true;
    QLabel::mousePressEvent(event);
}

void PreviewLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (_pressed)
        emit Clicked(this);
    _pressed = false;
    QLabel::mouseReleaseEvent(event);
}

void PreviewLabel::resizeEvent(QResizeEvent* event) {
    if (_image)
        ShowScaledImage();
    else
        QLabel::resizeEvent(event);
}
