#include "LibraryViewContent.h"

LibraryViewContent::LibraryViewContent(QWidget* parent) : QFrame(parent) {}
