/*
 * Connect wires the actions once, and Update then sets their state for the comic that is selected.
 * The handlers call `selected` at the moment of the click, so they need no rewiring when another
 * tab comes to the front. Changing the layout or the cropping ends in `changed`; turning pages
 * does not.
 */
#include "window/LayoutActions.h"

#include "ComicState.h"
#include "commands/KeyMap.h"
#include "common/ComicStateFile.h"
#include "reading/ComicViewWidget.h"
#include "reading/ContinuousLayout.h"

#include <QAction>
#include <QToolBar>

// The handlers keep their own copies of `selected` and `changed`, as they run long after this
// call. With the toolbar as context, the connections end when it is destroyed.
void LayoutActions::Connect(KeyMap& keys, QToolBar* toolBar, QAction* before,
                            const std::function<ComicViewWidget*()>& selected, const std::function<void()>& changed) {
    QAction* continuous = keys.Action("ContinuousView");
    continuous->setIcon(ContinuousLayout::Icon());
    continuous->setCheckable(true);
    QAction* crop = keys.Action("CropBorders");
    crop->setCheckable(true);
    crop->setChecked(Velloran::ComicState::State().CropBorders());
    for (QAction* action : {continuous, crop}) {
        action->setEnabled(false);
        toolBar->insertAction(before, action);
    }
    QObject::connect(continuous, &QAction::triggered, toolBar, [selected, changed] {
        // The new check state is not looked at: a second click asks for the continuous view again
        // and does not leave it. Update takes the check mark from the comic's view.
        if (ComicViewWidget* comic = selected())
            comic->setView(Velloran::ImageViewContinuous);
        changed();
    });
    // An option for every comic, stored at once like the options dialog does.
    QObject::connect(crop, &QAction::triggered, toolBar, [changed](bool on) {
        Velloran::ComicState::State().SetCropBorders(on);
        ComicStateFile::Store();
        changed();
    });
    QObject::connect(keys.Action("RotateRight"), &QAction::triggered, toolBar, [selected] {
        if (ComicViewWidget* comic = selected())
            comic->Rotate(1);
    });
    QObject::connect(keys.Action("RotateLeft"), &QAction::triggered, toolBar, [selected] {
        if (ComicViewWidget* comic = selected())
            comic->Rotate(-1);
    });
}

void LayoutActions::Update(KeyMap& keys, ComicViewWidget* comic) {
    const bool continuous = comic && comic->View() == Velloran::ImageViewContinuous;
    QAction* layout = keys.Action("ContinuousView");
    layout->setEnabled(comic != nullptr);
    // setChecked sends toggled, not triggered, so the handlers in Connect do not run from here.
    layout->setChecked(continuous);
    QAction* crop = keys.Action("CropBorders");
    crop->setEnabled(comic != nullptr);
    crop->setChecked(Velloran::ComicState::State().CropBorders());
    for (const char* id : {"RotateRight", "RotateLeft"})
        keys.Action(id)->setEnabled(comic != nullptr);
    // Pages stand one under another there: no direction, no spreads.
    if (continuous) {
        for (const char* id : {"RightToLeft", "SpreadOffset"})
            keys.Action(id)->setEnabled(false);
    }
}
