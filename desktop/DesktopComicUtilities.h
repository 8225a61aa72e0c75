#pragma once

#include <QPixmap>
#include <QString>

#include <memory>
#include <string>

#include "DesktopSettings.h"
#include "VByteArray.h"

class QKeyEvent;

// Helpers the desktop classes share: names and version, loading and storing the
// settings file, colours, page decoding and the program's keys.
class DesktopComicUtilities {
public:
    // What a key press asks the program to do.
    enum KeyCommand {
        None = 0,
        Quit = 1,
        Home = 2,
        FullScreen = 3,
        PageForward = 4,
        PageBack = 5,
        FitWidth = 6,
        FitHeight = 7,
        FitAll = 8,
        ToggleLibraries = 9,
        ToggleTabs = 10,
        NextTab = 11,
        OpenComic = 12,
        SearchLibrary = 13,
        OnePage = 14,
        TwoPages = 15,
        ShowRecent = 16,
        ShowOptions = 17,
        CloseComic = 18,
        // Keys added since: arrow paging (which way depends on the reading direction),
        // first and last page, go to a page, zoom.
        PageRight = 19,
        PageLeft = 20,
        FirstPage = 21,
        LastPage = 22,
        GoToPage = 23,
        ZoomIn = 24,
        ZoomOut = 25,
        ZoomReset = 26,
        // Per-comic reading direction and spread offset.
        RightToLeft = 27,
        SpreadOffset = 28
    };

    static constexpr const char* CompanyName = DesktopSettings::CompanyName;
    static constexpr const char* ApplicationName = DesktopSettings::ApplicationName;
    static constexpr const char* VersionString = "v1.40";
    static constexpr int VersionNumber = 16;
    static constexpr const char* SettingsFileName = DesktopSettings::SettingsFileName;
    // Qt refuses images over 256 MiB by default; wide double-page scans are bigger.
    static constexpr int ImageAllocationLimitMegabytes = 1024;

    DesktopComicUtilities() = delete;

    // Folder of the settings file, ending with "/"; created when missing.
    static QString FileConfigurationPath();
    // Tests point the settings file elsewhere; an empty folder restores the default.
    static void SetConfigurationPathOverride(const QString& folder);

    // Loads the settings file into the process-wide state; on failure tells the
    // user and falls back to defaults.
    static void LoadState();
    // Writes the process-wide state into the settings file, keeping whatever else
    // the file holds; on failure tells the user and keeps going.
    static void StoreState();

    // "#000000" or "#FFFFFF", whichever reads on the given background.
    static std::string GetForegroundContrastColor(const char* colorName);

    // Lets the image reader take pages up to ImageAllocationLimitMegabytes.
    // Safe to call from any thread; the first call applies it.
    static void ApplyImageAllocationLimit();
    // Decodes image bytes of any format the reader recognises; scaled to fit
    // width x height (keeping the aspect ratio) when both are above 0.
    // Bytes that are no image give a null pixmap.
    static QPixmap ConvertRawImageToPixmap(Velloran::VByteArray& data, int width, int height);
    // Wide (or square) pictures are spreads.
    static bool IsPixmapDoublePage(const QPixmap& pixmap);

    // The program's meaning of a key press under the user's keys (the key map's defaults
    // unless rebound); leaves the event as it is.
    static KeyCommand CheckKeyCombination(QKeyEvent* event);
};
