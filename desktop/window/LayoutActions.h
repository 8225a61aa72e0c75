#pragma once

#include <functional>

class ComicViewWidget;
class KeyMap;
class QAction;
class QToolBar;

// The window's actions for the continuous layout, border cropping and turning the
// pages, wired to whichever comic is selected; and the actions that do not apply in
// the continuous view (reading direction, spread offset) switched off there.
class LayoutActions {
public:
    LayoutActions() = delete;

    // Puts the continuous layout and cropping on the toolbar before `before`.
    static void Connect(KeyMap& keys, QToolBar* toolBar, QAction* before,
                        const std::function<ComicViewWidget*()>& selected, const std::function<void()>& changed);
    // After the window set its actions for `comic` (null: none selected).
    static void Update(KeyMap& keys, ComicViewWidget* comic);
};
