#pragma once

// Shared helpers of the main-window tests.
#include "window/ComicLaunchEvent.h"
#include "reading/ComicMemory.h"
#include "window/ComicSelectionTabWidget.h"
#include "reading/ComicViewWidget.h"
#include "reading/ReadingSession.h"
#include "common/DesktopComicUtilities.h"
#include "common/ReaderSettings.h"
#include "window/MainWindow.h"
#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestImages.h"
#include "ViewerTesting.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>

#include <string>
#include <vector>

namespace MainWindowTesting {

// A comic of `pages` portrait pages in `folder`.
inline std::string MakeComic(const TestSupport::TempDir& folder, const std::string& name, int pages) {
    const std::string path = folder.File(name);
    std::vector<TestSupport::ColorPage> content;
    for (int i = 0; i < pages; ++i)
        content.push_back({"page" + std::to_string(100 + i) + ".png", 30, 45, QColor(10 * i, 90, 150)});
    TestSupport::WriteColorComic(path, content);
    return path;
}

// Makes a comic open at the given zero-based page, as if it had been read before.
inline void RememberPage(const std::string& path, int page) { ComicMemory(path).WritePage(page); }

// Registers a library in the options file, as an earlier session would have.
inline void StoreLibrary(const std::string& name, const std::string& folder) {
    ReaderSettings settings;
    settings.Load();
    settings.AddLibraryDirectory(name, folder);
    settings.Store();
}

inline void Launch(MainWindow& window, const std::string& path) {
    ComicLaunchEvent launch(path.c_str());
    QCoreApplication::sendEvent(&window, &launch);
    // The comic is listed in the background before its tab opens, and its pages load
    // in the background too: wait until it shows.
    TestSupport::ProcessEventsUntil([&] { return !window.IsOpeningComics(); });
    if (auto* widget = qobject_cast<ComicViewWidget*>(window.SelectedComicWidget()))
        if (auto* view = widget->findChild<ComicView*>())
            TestSupport::WaitSettled(*view);
}

inline ComicSelectionTabWidget* Tabs(MainWindow& window) {
    return window.findChild<ComicSelectionTabWidget*>("tabWidget");
}
inline QAction* Action(MainWindow& window, const char* name) { return window.findChild<QAction*>(name); }
inline QString LabelText(MainWindow& window, const char* name) { return window.findChild<QLabel*>(name)->text(); }

} // namespace MainWindowTesting
