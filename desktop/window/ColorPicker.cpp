#include "window/ColorPicker.h"

#include "common/UserDialogs.h"

#include <QPainter>

ColorPicker::ColorPicker(QWidget* parent) : QWidget(parent), _color("black"), _pressed(false) {
    setMinimumHeight(20);
    setMaximumHeight(20);
}

void ColorPicker::SetColor(QColor color) {
    _color = color;
    update();
}

QColor ColorPicker::Color() const { return _color; }

void ColorPicker::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setBrush(QBrush(_color, Qt::SolidPattern));
        painter.setPen(QPen(QBrush(Qt::gray), 1));
        // The outline is drawn inside the widget, so the last row and column are its edge.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    QWidget::paintEvent(event);
}

void ColorPicker::mousePressEvent(QMouseEvent* event) {
    _pressed = true;
    QWidget::mousePressEvent(event);
}

void ColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (_pressed) {
        // Clear first: the dialog runs a nested event loop that may deliver more mouse events.
        _pressed = false;
        QColor chosen;
        if (UserDialogs::GetColor(_color, &chosen)) {
            _color = chosen;
            update();
        }
    }
    _pressed = false;
    QWidget::mouseReleaseEvent(event);
}
