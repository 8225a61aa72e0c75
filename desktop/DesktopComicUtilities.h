#pragma once

#include <QString>

// Minimal desktop helpers until the real ones land.
class DesktopComicUtilities {
public:
    DesktopComicUtilities() = delete;

    static const char* const CompanyName;
    static const char* const ApplicationName;
    static const char* const VersionString;
    static const int VersionNumber = 16;

    static QString FileConfigurationPath();
    static void StoreState();
};
