#include "ComicViewWidget.h"

ComicViewWidget::ComicViewWidget(const char* path, QWidget* parent) : QWidget(parent), _path(path) {}
