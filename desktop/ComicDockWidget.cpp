/*
 * Wraps a given widget in a dock that can be closed, floated and moved between the left and right
 * sides, and emits closeTriggered once the base class has handled a close event.
 */
#include "ComicDockWidget.h"

ComicDockWidget::ComicDockWidget(QWidget* widget, const QString& title, QWidget* parent)
    : QDockWidget(title, parent), _containedWidget(widget) {
    // The saved window layout finds the dock by this name.
    setObjectName(title);
    setWidget(widget);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

void ComicDockWidget::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    emit closeTriggered();
}
