#pragma once

#include <QLoggingCategory>

// Diagnostics stay silent unless asked for, for example with
// QT_LOGGING_RULES="tessarine.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(keysLog)
Q_DECLARE_LOGGING_CATEGORY(libraryLog)
Q_DECLARE_LOGGING_CATEGORY(previewLog)
Q_DECLARE_LOGGING_CATEGORY(settingsLog)
Q_DECLARE_LOGGING_CATEGORY(versionLog)
