#pragma once

#include <QString>

class QKeyEvent;

// Stand-in until the desktop helpers land: constants, key commands and loading.
class DesktopComicUtilities {
public:
    enum KeyCommand {
        None = 0,
        Quit,
        Home,
        FullScreen,
        PageForward,
        PageBack,
        FitWidth,
        FitHeight,
        FitAll,
        ToggleLibraries,
        ToggleTabs,
        NextTab,
        OpenComic,
        SearchLibrary,
        OnePage,
        TwoPages,
        ShowRecent,
        ShowOptions,
        CloseComic
    };

    static const char* const CompanyName;
    static const char* const ApplicationName;
    static const char* const VersionString;
    static const int VersionNumber = 16;

    static void LoadState();
    static KeyCommand CheckKeyCombination(QKeyEvent* event);
};
