/*
 * Takes its type number from the toolkit once and stores a null path as empty.
 */
#include "window/ComicLaunchEvent.h"

const int ComicLaunchEvent::Event = QEvent::registerEventType();

ComicLaunchEvent::ComicLaunchEvent(const char* path)
    : QEvent(static_cast<QEvent::Type>(Event)), _path(path ? path : "") {}

ComicLaunchEvent::~ComicLaunchEvent() = default;
