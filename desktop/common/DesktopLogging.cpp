#include "common/DesktopLogging.h"

// Info and above by default: debug lines only when a logging rule enables them.
Q_LOGGING_CATEGORY(keysLog, "tessarine.keys", QtInfoMsg)
Q_LOGGING_CATEGORY(libraryLog, "tessarine.library", QtInfoMsg)
Q_LOGGING_CATEGORY(previewLog, "tessarine.preview", QtInfoMsg)
Q_LOGGING_CATEGORY(settingsLog, "tessarine.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(versionLog, "tessarine.version", QtInfoMsg)
