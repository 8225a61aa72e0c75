/*
 * Wraps a panel in a dock that can be closed, moved, floated and docked left or right, and signals
 * its closing.
 */
#include "window/ComicDockWidget.h"

ComicDockWidget::ComicDockWidget(QWidget* widget, const QString& title, QWidget* parent)
    : ComicDockWidget(widget, title, title, parent) {}

ComicDockWidget::ComicDockWidget(QWidget* widget, const QString& title, const QString& objectName, QWidget* parent)
    : QDockWidget(title, parent), _containedWidget(widget) {
    setObjectName(objectName);
    setWidget(widget);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

void ComicDockWidget::closeEvent(QCloseEvent* event) {
    // The base class handles the event first, so listeners run after its own close handling.
    QDockWidget::closeEvent(event);
    emit closeTriggered();
}
