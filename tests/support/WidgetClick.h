#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace TestSupport {

// A left button pressed at one point of the widget and released at another (outside
// it, to test a click given up), delivered straight to the widget.
inline void Click(QWidget* widget, QPoint pressAt, QPoint releaseAt) {
    QMouseEvent press(QEvent::MouseButtonPress, pressAt, widget->mapToGlobal(pressAt), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, widget->mapToGlobal(releaseAt), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A plain left click near the widget's top left corner.
inline void Click(QWidget* widget, QPoint at = QPoint(3, 3)) { Click(widget, at, at); }

} // namespace TestSupport
