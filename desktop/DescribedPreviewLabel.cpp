#include "DescribedPreviewLabel.h"

#include "PreviewLabel.h"

#include <QPainter>
#include <QStyleOption>

DescribedPreviewLabel::DescribedPreviewLabel(QWidget* parent) : QWidget(parent) {
    _ui.setupUi(this);
    connect(_ui.labelImage, &PreviewLabel::Clicked, this, &DescribedPreviewLabel::ImageClicked);
}

void DescribedPreviewLabel::SetPixmap(const QPixmap& pixmap) { _ui.labelImage->SetImage(pixmap); }

void DescribedPreviewLabel::SetText(std::string text) { _ui.labelName->setText(QString::fromStdString(text)); }

std::string DescribedPreviewLabel::Text() const { return _ui.labelName->text().toStdString(); }

void DescribedPreviewLabel::AddData(const char* key, const char* value) { _ui.labelImage->AddData(key, value); }

std::string DescribedPreviewLabel::Data(const char* key) const { return _ui.labelImage->Data(key); }

void DescribedPreviewLabel::ImageClicked(PreviewLabel*) { emit Clicked(this); }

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
