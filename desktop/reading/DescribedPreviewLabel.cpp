/*
 * Ties a picture and its caption into one clickable widget. The generated form owns both children,
 * and the picture data, the caption and the key-value pairs live in them, so the accessors just
 * pass calls through. Clicks arrive two ways, by the picture's own signal and by an event filter
 * on the caption, and both end in the same Clicked signal carrying this widget.
 */
#include "reading/DescribedPreviewLabel.h"

#include "reading/PreviewLabel.h"
#include "ui_DescribedPreviewLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>

DescribedPreviewLabel::DescribedPreviewLabel(QWidget* parent)
    : QWidget(parent), _ui(std::make_unique<Ui_DescribedPreviewLabel>()) {
    _ui->setupUi(this);
    connect(_ui->labelImage, &PreviewLabel::Clicked, this, &DescribedPreviewLabel::ImageClicked);
    _ui->labelName->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete form type to delete it, and the header
// only declares that type.
DescribedPreviewLabel::~DescribedPreviewLabel() = default;

PreviewLabel* DescribedPreviewLabel::ImageLabel() const { return _ui->labelImage; }

QLabel* DescribedPreviewLabel::NameLabel() const { return _ui->labelName; }

void DescribedPreviewLabel::SetPixmap(const QPixmap& pixmap) { _ui->labelImage->SetImage(pixmap); }

void DescribedPreviewLabel::SetText(std::string text) { _ui->labelName->setText(QString::fromStdString(text)); }

std::string DescribedPreviewLabel::Text() const { return _ui->labelName->text().toStdString(); }

void DescribedPreviewLabel::AddData(const char* key, const char* value) { _ui->labelImage->AddData(key, value); }

std::string DescribedPreviewLabel::Data(const char* key) const { return _ui->labelImage->Data(key); }

void DescribedPreviewLabel::ImageClicked(PreviewLabel*) { emit Clicked(this); }

// A release counts only after a press seen on the caption, which the flag remembers between the
// two events. The event still goes on to the base class, so the label handles it as usual.
bool DescribedPreviewLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _ui->labelName) {
        if (event->type() == QEvent::MouseButtonPress) {
            _captionPressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease && _captionPressed) {
            _captionPressed = false;
            emit Clicked(this);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DescribedPreviewLabel::paintEvent(QPaintEvent* event) {
    // A plain QWidget subclass paints no style sheet of its own (the selection
    // border of the page browser) unless it draws the widget primitive itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.end();
    QWidget::paintEvent(event);
}
