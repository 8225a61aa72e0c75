#include "commands/CommandTable.h"

#include "ReaderOptions.h"

#include <QCoreApplication>

namespace CommandTable {

namespace {

QKeySequence Key(QKeyCombination combination) { return QKeySequence(combination); }

// Adding a command is one row here. A fit mode or page layout (the continuous view, say)
// needs nothing more: Kind::Fit and Kind::Layout rows are sent to the session by their
// value and checked while the session shows it. Another reading command also gets its
// step in ReadingCommands; a window command its slot in the main window.
std::vector<Command> BuildCommands() {
    const auto ctrl = Qt::ControlModifier;
    const auto reading = Section::Reading;
    const auto window = Section::Window;
    return {
        {"PageForward", "action_PageFoward", "Forward", "Next page", reading,
         {Key(Qt::Key_BracketRight), Key(Qt::Key_Forward)}, Kind::Plain, 0, ":/Orvandel/Resources/Forward.png"},
        {"PageBack", "action_PageBack", "Back", "Previous page", reading,
         {Key(Qt::Key_BracketLeft), Key(Qt::Key_Back)}, Kind::Plain, 0, ":/Orvandel/Resources/Back.png"},
        {"PageRight", "action_PageRight", "Page Right", "Turn toward the right (back in right-to-left reading)",
         reading, {Key(Qt::Key_Right)}},
        {"PageLeft", "action_PageLeft", "Page Left", "Turn toward the left (forward in right-to-left reading)",
         reading, {Key(Qt::Key_Left)}},
        {"FirstPage", "action_FirstPage", "First Page", "First page", reading, {Key(ctrl | Qt::Key_Home)}},
        {"LastPage", "action_LastPage", "Last Page", "Last page", reading,
         {Key(ctrl | Qt::Key_End), Key(Qt::Key_End)}},
        {"GoToPage", "action_GoToPage", "Go to Page...", "Go to a page", reading, {Key(ctrl | Qt::Key_G)}},
        {"OnePage", "action_OnePage", "One Page", "One page view", reading, {Key(Qt::Key_1)}, Kind::Layout,
         Velloran::PageLayoutOnePage},
        {"TwoPages", "action_TwoPages", "Two Pages", "Two page horizontal view", reading, {Key(Qt::Key_2)},
         Kind::Layout, Velloran::PageLayoutTwoPages},
        {"ContinuousView", "action_ContinuousView", "Continuous", "Continuous view, pages one under another", reading,
         {Key(Qt::Key_3)}, Kind::Layout, Velloran::PageLayoutContinuous},
        {"FitWidth", "action_FitWidth", "Fit Width", "Fit to width", reading, {Key(Qt::Key_4)}, Kind::Fit,
         Velloran::FitModeWidth, ":/Orvandel/Resources/ScreenFitWidth.png"},
        {"FitHeight", "action_FitHeight", "Fit Height", "Fit to height", reading, {Key(Qt::Key_5)}, Kind::Fit,
         Velloran::FitModeHeight, ":/Orvandel/Resources/ScreenFitHeight.png"},
        {"FitAll", "action_FitAll", "Fit All", "Fit to width and height", reading, {Key(Qt::Key_6)}, Kind::Fit,
         Velloran::FitModeWholePage, ":/Orvandel/Resources/ScreenFitWidthHeight.png"},
        {"ZoomIn", "action_ZoomIn", "Zoom In", "Zoom in", reading, {Key(Qt::Key_Plus)}},
        {"ZoomOut", "action_ZoomOut", "Zoom Out", "Zoom out", reading, {Key(Qt::Key_Minus)}},
        {"ZoomReset", "action_ZoomReset", "Reset Zoom", "Reset the zoom", reading, {Key(ctrl | Qt::Key_0)}},
        {"RightToLeft", "action_RightToLeft", "Right to Left", "Read this comic right to left", reading,
         {Key(Qt::Key_R)}, Kind::Switch},
        {"SpreadOffset", "action_SpreadOffset", "Spread Offset", "Shift this comic's spreads by one page", reading,
         {Key(Qt::Key_S)}, Kind::Switch},
        {"Magnifier", "action_Magnifier", "Magnifier", "Show/hide the magnifying lens", reading, {Key(Qt::Key_M)},
         Kind::Switch},
        {"PageBrowser", "action_PageBrowser", "Page Browser", "Show/hide the page browser", reading,
         {Key(Qt::Key_B)}, Kind::Switch},
        {"CropBorders", "action_CropBorders", "Crop Borders", "Crop white or black page borders", reading,
         {Key(Qt::Key_C)}, Kind::Switch},
        {"RotateRight", "action_RotateRight", "Rotate Right", "Turn the pages a quarter clockwise", reading,
         {Key(ctrl | Qt::Key_Right)}},
        {"RotateLeft", "action_RotateLeft", "Rotate Left", "Turn the pages a quarter counter-clockwise", reading,
         {Key(ctrl | Qt::Key_Left)}},
        {"FullScreen", "action_FullScreen", "Full", "Enter/exit full screen", reading, {Key(Qt::Key_F11)},
         Kind::Plain, 0, ":/Orvandel/Resources/Background.png"},

        {"OpenComic", "action_Open", "&Open", "Open a comic file directly", window, {Key(ctrl | Qt::Key_O)}},
        {"ShowRecent", "action_Recent", "Recent", "Open the recent list", window, {Key(ctrl | Qt::Key_R)}},
        {"SearchLibrary", "action_SearchLibrary", "Search Libraries", "Search your library", window,
         {Key(ctrl | Qt::Key_F)}},
        {"ToggleLibraries", "action_Libraries", "&Libraries", "Show/hide your library", window,
         {Key(ctrl | Qt::Key_L)}},
        {"ToggleTabs", "action_Labels", "Tabs", "Show/hide comic tabs", window, {Key(ctrl | Qt::Key_T)}},
        {"NextTab", "action_NextTab", "Next Tab", "Switch between comic tabs", window, {Key(ctrl | Qt::Key_Tab)}},
        {"ShowOptions", "actionOptions", "Options", "Show the options dialog", window, {Key(ctrl | Qt::Key_P)}},
        {"CloseComic", "action_CloseTab", "Close Tab", "Close the selected comic", window,
         {Key(ctrl | Qt::Key_C), Key(ctrl | Qt::Key_W)}},
        {"Quit", "action_Close", "&Quit", "Quit", window, {Key(ctrl | Qt::Key_Q)}},
        {"Home", "action_Home", "&Home", "Home", window,
         {Key(Qt::Key_Home), Key(Qt::Key_F1), Key(ctrl | Qt::Key_H)}},
    };
}

} // namespace

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = BuildCommands();
    return commands;
}

const Command* Find(const QString& id) {
    for (const Command& command : Commands()) {
        if (id == QLatin1String(command.id))
            return &command;
    }
    return nullptr;
}

QString Translated(const char* text) { return QCoreApplication::translate("KeyMap", text); }

} // namespace CommandTable
