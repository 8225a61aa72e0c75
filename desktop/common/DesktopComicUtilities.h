#pragma once

#include "common/DesktopSettings.h"
#include "common/ProgramVersion.h"
#include "VByteArray.h"

#include <QPixmap>
#include <QString>

#include <string>

// The desktop helpers by their long-standing names: each is a thin call into the class
// that does the job (DesktopSettings, ReaderOptionsFile, ContrastColor), except page
// decoding, which lives here.
class DesktopComicUtilities {
public:
    static constexpr const char* CompanyName = DesktopSettings::CompanyName;
    static constexpr const char* ApplicationName = DesktopSettings::ApplicationName;
    static constexpr const char* VersionString = ProgramVersion::VersionString;
    static constexpr int VersionNumber = ProgramVersion::VersionNumber;
    static constexpr const char* SettingsFileName = DesktopSettings::SettingsFileName;
    // Largest picture decoded at full size: wide double-page scans (12000 x 8000) fit,
    // a small file claiming 16000 x 16000 does not. Checked against the size a page
    // declares, before any decoding.
    static constexpr qint64 MaximumPagePixels = 100'000'000;
    // Every decoder's allocation stays within that many pixels of four bytes.
    static constexpr int ImageAllocationLimitMegabytes = 400;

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
};
