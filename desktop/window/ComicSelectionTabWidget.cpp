/*
 * Switches QTabWidget's own tab bar on or off, leaving pages and selection alone.
 */
#include "window/ComicSelectionTabWidget.h"

#include <QTabBar>

ComicSelectionTabWidget::ComicSelectionTabWidget(QWidget* parent) : QTabWidget(parent) {}

void ComicSelectionTabWidget::SetTabsVisibility(bool visible) { tabBar()->setVisible(visible); }
