#pragma once

#include "common/DesktopSettings.h"

#include <QSettings>

#include <memory>

namespace TestSupport {

// The raw per-user store, for tests that plant or inspect keys exactly as the file holds them.
inline std::unique_ptr<QSettings> SettingsStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, DesktopSettings::CompanyName,
                                       DesktopSettings::ApplicationName);
}

} // namespace TestSupport
