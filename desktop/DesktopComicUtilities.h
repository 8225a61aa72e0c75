#pragma once

#include <QString>

class DesktopComicUtilities {
public:
    DesktopComicUtilities() = delete;

    static const QString CompanyName;
    static const QString ApplicationName;

    static QString FileConfigurationPath();
    static void StoreState();
};
