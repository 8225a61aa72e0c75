/*
 * Keeps the full image and shows a scaled copy of it, so repeated resizing doesn't wear the
 * picture down. Both SetImage overloads end in ShowScaledImage, which resizeEvent calls again once
 * there is an image; a press followed by a release emits Clicked.
 */
#include "reading/PreviewLabel.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMouseEvent>
#include <QResizeEvent>

PreviewLabel::PreviewLabel(QWidget* parent) : QLabel(parent) {}

PreviewLabel::~PreviewLabel() = default;

void PreviewLabel::SetImage(const QPixmap& image) {
    _image = std::make_unique<QPixmap>(image);
    ShowScaledImage();
}

void PreviewLabel::SetImage(QByteArray& bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoDetectImageFormat(true);
    // Bytes that can't be decoded give a null pixmap, which clears the label.
    SetImage(QPixmap::fromImage(reader.read()));
}

void PreviewLabel::ShowScaledImage() {
    if (_image->isNull())
        setPixmap(QPixmap());
    else
    {
        // Scaled in device pixels, so a high-density screen shows the image sharp.
        const qreal ratio = devicePixelRatioF();
        // A 200 by 100 label at ratio 2 gets an image fitted into 400 by 200 pixels; the ratio set
        // on it brings it back to the label's size.
        QPixmap scaled = _image->scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        setPixmap(scaled);
    }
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
