#pragma once

#include "VByteArray.h"

#include <QPixmap>
#include <QString>

class QKeyEvent;

// Stand-in until the desktop helpers land.
class DesktopComicUtilities {
public:
    enum KeyCommand {
        None = 0, Quit, Home, FullScreen, PageForward, PageBack, FitWidth, FitHeight, FitAll,
        ToggleLibraries, ToggleTabs, NextTab, OpenComic, SearchLibrary, OnePage, TwoPages,
        ShowRecent, ShowOptions, CloseComic
    };

    static const QString CompanyName;
    static const QString ApplicationName;

    DesktopComicUtilities() = delete;

    static QPixmap ConvertRawImageToPixmap(Velloran::VByteArray& data, int width, int height);
    static bool IsPixmapDoublePage(const QPixmap& image);
    static KeyCommand CheckKeyCombination(QKeyEvent* event);
};
