/*
 * Builds the command table on first use and hands it out as one shared, unchanging list. Rows hold
 * untranslated source texts, which Translated looks up when they are shown, so the table may be
 * built before a translator is installed. KeyMap walks the list for default keys, stored keys,
 * window actions and key help, so the order of rows is the order of the help within each section.
 */
#include "commands/CommandTable.h"

#include "ReaderOptions.h"

#include <QCoreApplication>

namespace CommandTable {

namespace {

// Makes the one-stroke sequence a row's list holds. Both Qt::Key_R and ctrl | Qt::Key_R convert to
// QKeyCombination, so rows can write either form.
QKeySequence Key(QKeyCombination combination) { return QKeySequence(combination); }

// Adding a command is one row here. A fit mode or page layout (the continuous view, say)
// needs nothing more: Kind::Fit and Kind::Layout rows are sent to the session by their
// value and checked while the session shows it. Another reading command also gets its
// step in ReadingCommands; a window command its slot in the main window.
std::vector<Command> BuildCommands() {
    // No default key stands in two rows. Plain End belongs to LastPage but plain Home to the Home
    // command, so FirstPage has only Ctrl+Home.
    const auto ctrl = Qt::ControlModifier;
    // The section decides more than the heading in the help: KeyMap's constructor finds or makes
    // actions for window rows only, while a reading row's action has to be passed to KeyMap::Add.
    const auto reading = Section::Reading;
    // For a window row the action name must match the object name in the form exactly, spelling
    // included; otherwise KeyMap finds no action and makes a new one.
    const auto window = Section::Window;
    // Fields follow the order of Command. Trailing ones left out take the struct's defaults, so a
    // plain command with an icon, such as PageForward, has to spell out Kind::Plain and 0 to reach
    // the icon. Ids must be unique, since the binding maps are keyed by them, and renaming one
    // loses the keys users stored under it. The first key of a row is the one its tool tip shows.
    return {
        {"PageForward", "action_PageFoward", QT_TRANSLATE_NOOP("KeyMap", "Forward"),
         QT_TRANSLATE_NOOP("KeyMap", "Next page"), reading,
         {Key(Qt::Key_BracketRight), Key(Qt::Key_Forward)}, Kind::Plain, 0, ":/Orvandel/Resources/Forward.png"},
        {"PageBack", "action_PageBack", QT_TRANSLATE_NOOP("KeyMap", "Back"),
         QT_TRANSLATE_NOOP("KeyMap", "Previous page"), reading,
         {Key(Qt::Key_BracketLeft), Key(Qt::Key_Back)}, Kind::Plain, 0, ":/Orvandel/Resources/Back.png"},
        {"PageRight", "action_PageRight", QT_TRANSLATE_NOOP("KeyMap", "Page Right"),
         QT_TRANSLATE_NOOP("KeyMap", "Turn toward the right (back in right-to-left reading)"),
         reading, {Key(Qt::Key_Right)}},
        {"PageLeft", "action_PageLeft", QT_TRANSLATE_NOOP("KeyMap", "Page Left"),
         QT_TRANSLATE_NOOP("KeyMap", "Turn toward the left (forward in right-to-left reading)"),
         reading, {Key(Qt::Key_Left)}},
        {"FirstPage", "action_FirstPage", QT_TRANSLATE_NOOP("KeyMap", "First Page"),
         QT_TRANSLATE_NOOP("KeyMap", "First page"), reading, {Key(ctrl | Qt::Key_Home)}},
        {"LastPage", "action_LastPage", QT_TRANSLATE_NOOP("KeyMap", "Last Page"),
         QT_TRANSLATE_NOOP("KeyMap", "Last page"), reading,
         {Key(ctrl | Qt::Key_End), Key(Qt::Key_End)}},
        {"GoToPage", "action_GoToPage", QT_TRANSLATE_NOOP("KeyMap", "Go to Page..."),
         QT_TRANSLATE_NOOP("KeyMap", "Go to a page"), reading, {Key(ctrl | Qt::Key_G)}},
        {"OnePage", "action_OnePage", QT_TRANSLATE_NOOP("KeyMap", "One Page"),
         QT_TRANSLATE_NOOP("KeyMap", "One page view"), reading, {Key(Qt::Key_1)}, Kind::Layout,
         Velloran::PageLayoutOnePage},
        {"TwoPages", "action_TwoPages", QT_TRANSLATE_NOOP("KeyMap", "Two Pages"),
         QT_TRANSLATE_NOOP("KeyMap", "Two page horizontal view"), reading, {Key(Qt::Key_2)},
         Kind::Layout, Velloran::PageLayoutTwoPages},
        {"ContinuousView", "action_ContinuousView", QT_TRANSLATE_NOOP("KeyMap", "Continuous"),
         QT_TRANSLATE_NOOP("KeyMap", "Continuous view, pages one under another"), reading,
         {Key(Qt::Key_3)}, Kind::Layout, Velloran::PageLayoutContinuous},
        {"FitWidth", "action_FitWidth", QT_TRANSLATE_NOOP("KeyMap", "Fit Width"),
         QT_TRANSLATE_NOOP("KeyMap", "Fit to width"), reading, {Key(Qt::Key_4)}, Kind::Fit,
         Velloran::FitModeWidth, ":/Orvandel/Resources/ScreenFitWidth.png"},
        {"FitHeight", "action_FitHeight", QT_TRANSLATE_NOOP("KeyMap", "Fit Height"),
         QT_TRANSLATE_NOOP("KeyMap", "Fit to height"), reading, {Key(Qt::Key_5)}, Kind::Fit,
         Velloran::FitModeHeight, ":/Orvandel/Resources/ScreenFitHeight.png"},
        {"FitAll", "action_FitAll", QT_TRANSLATE_NOOP("KeyMap", "Fit All"),
         QT_TRANSLATE_NOOP("KeyMap", "Fit to width and height"), reading, {Key(Qt::Key_6)}, Kind::Fit,
         Velloran::FitModeWholePage, ":/Orvandel/Resources/ScreenFitWidthHeight.png"},
        {"ZoomIn", "action_ZoomIn", QT_TRANSLATE_NOOP("KeyMap", "Zoom In"),
         QT_TRANSLATE_NOOP("KeyMap", "Zoom in"), reading, {Key(Qt::Key_Plus)}},
        {"ZoomOut", "action_ZoomOut", QT_TRANSLATE_NOOP("KeyMap", "Zoom Out"),
         QT_TRANSLATE_NOOP("KeyMap", "Zoom out"), reading, {Key(Qt::Key_Minus)}},
        {"ZoomReset", "action_ZoomReset", QT_TRANSLATE_NOOP("KeyMap", "Reset Zoom"),
         QT_TRANSLATE_NOOP("KeyMap", "Reset the zoom"), reading, {Key(ctrl | Qt::Key_0)}},
        {"RightToLeft", "action_RightToLeft", QT_TRANSLATE_NOOP("KeyMap", "Right to Left"),
         QT_TRANSLATE_NOOP("KeyMap", "Read this comic right to left"), reading,
         {Key(Qt::Key_R)}, Kind::Switch},
        {"SpreadOffset", "action_SpreadOffset", QT_TRANSLATE_NOOP("KeyMap", "Spread Offset"),
         QT_TRANSLATE_NOOP("KeyMap", "Shift this comic's spreads by one page"), reading,
         {Key(Qt::Key_S)}, Kind::Switch},
        {"Magnifier", "action_Magnifier", QT_TRANSLATE_NOOP("KeyMap", "Magnifier"),
         QT_TRANSLATE_NOOP("KeyMap", "Show/hide the magnifying lens"), reading, {Key(Qt::Key_M)},
         Kind::Switch},
        {"PageBrowser", "action_PageBrowser", QT_TRANSLATE_NOOP("KeyMap", "Page Browser"),
         QT_TRANSLATE_NOOP("KeyMap", "Show/hide the page browser"), reading,
         {Key(Qt::Key_B)}, Kind::Switch},
        {"CropBorders", "action_CropBorders", QT_TRANSLATE_NOOP("KeyMap", "Crop Borders"),
         QT_TRANSLATE_NOOP("KeyMap", "Crop white or black page borders"), reading,
         {Key(Qt::Key_C)}, Kind::Switch},
        {"RotateRight", "action_RotateRight", QT_TRANSLATE_NOOP("KeyMap", "Rotate Right"),
         QT_TRANSLATE_NOOP("KeyMap", "Turn the pages a quarter clockwise"), reading,
         {Key(ctrl | Qt::Key_Right)}},
        {"RotateLeft", "action_RotateLeft", QT_TRANSLATE_NOOP("KeyMap", "Rotate Left"),
         QT_TRANSLATE_NOOP("KeyMap", "Turn the pages a quarter counter-clockwise"), reading,
         {Key(ctrl | Qt::Key_Left)}},
        {"FullScreen", "action_FullScreen", QT_TRANSLATE_NOOP("KeyMap", "Full"),
         QT_TRANSLATE_NOOP("KeyMap", "Enter/exit full screen"), reading, {Key(Qt::Key_F11)},
         Kind::Plain, 0, ":/Orvandel/Resources/Background.png"},

        {"OpenComic", "action_Open", QT_TRANSLATE_NOOP("KeyMap", "&Open"),
         QT_TRANSLATE_NOOP("KeyMap", "Open a comic file directly"), window, {Key(ctrl | Qt::Key_O)}},
        {"ShowRecent", "action_Recent", QT_TRANSLATE_NOOP("KeyMap", "Recent"),
         QT_TRANSLATE_NOOP("KeyMap", "Open the recent list"), window, {Key(ctrl | Qt::Key_R)}},
        {"SearchLibrary", "action_SearchLibrary", QT_TRANSLATE_NOOP("KeyMap", "Search Libraries"),
         QT_TRANSLATE_NOOP("KeyMap", "Search your library"), window,
         {Key(ctrl | Qt::Key_F)}},
        {"ToggleLibraries", "action_Libraries", QT_TRANSLATE_NOOP("KeyMap", "&Libraries"),
         QT_TRANSLATE_NOOP("KeyMap", "Show/hide your library"), window,
         {Key(ctrl | Qt::Key_L)}},
        {"ToggleTabs", "action_Labels", QT_TRANSLATE_NOOP("KeyMap", "Tabs"),
         QT_TRANSLATE_NOOP("KeyMap", "Show/hide comic tabs"), window, {Key(ctrl | Qt::Key_T)}},
        {"NextTab", "action_NextTab", QT_TRANSLATE_NOOP("KeyMap", "Next Tab"),
         QT_TRANSLATE_NOOP("KeyMap", "Switch between comic tabs"), window, {Key(ctrl | Qt::Key_Tab)}},
        {"ShowOptions", "actionOptions", QT_TRANSLATE_NOOP("KeyMap", "Options"),
         QT_TRANSLATE_NOOP("KeyMap", "Show the options dialog"), window, {Key(ctrl | Qt::Key_P)}},
        {"CloseComic", "action_CloseTab", QT_TRANSLATE_NOOP("KeyMap", "Close Tab"),
         QT_TRANSLATE_NOOP("KeyMap", "Close the selected comic"), window,
         {Key(ctrl | Qt::Key_C), Key(ctrl | Qt::Key_W)}},
        {"Quit", "action_Close", QT_TRANSLATE_NOOP("KeyMap", "&Quit"),
         QT_TRANSLATE_NOOP("KeyMap", "Quit"), window, {Key(ctrl | Qt::Key_Q)}},
        {"Home", "action_Home", QT_TRANSLATE_NOOP("KeyMap", "&Home"), QT_TRANSLATE_NOOP("KeyMap", "Home"), window,
         {Key(Qt::Key_Home), Key(Qt::Key_F1), Key(ctrl | Qt::Key_H)}},
    };
}

} // namespace

const std::vector<Command>& Commands() {
    // Built once, by the first caller; threads arriving meanwhile wait for it. The vector is const
    // and lives until the program ends, so the references and pointers handed out stay valid.
    static const std::vector<Command> commands = BuildCommands();
    return commands;
}

// Compares the whole id, case included: "ZoomIn" is found, "zoomin" is not. An unknown or empty id
// gives null, so the result needs a check before use. The pointer belongs to the table and must
// not be deleted.
const Command* Find(const QString& id) {
    for (const Command& command : Commands()) {
        if (id == QLatin1String(command.id))
            return &command;
    }
    return nullptr;
}

// The context has to be the "KeyMap" that QT_TRANSLATE_NOOP marks the rows with, or the lookup
// misses. With no translation found, Qt returns the source text, so the command still shows its
// English words. Other texts passed in, like the help's section titles, need the same marking.
QString Translated(const char* text) { return QCoreApplication::translate("KeyMap", text); }

} // namespace CommandTable
