/*
 * Reserves a Qt event type number for ComicLaunchEvent at program start.
 */
#include "ComicLaunchEvent.h"

const int ComicLaunchEvent::Event = QEvent::registerEventType();
