// The command table and its keys: every command has its action with its keys, no key
// serves two commands, the user's keys survive a restart, and the README's key table says
// what the program does.
#include "commands/CommandTable.h"
#include "commands/KeyMap.h"
#include "window/MainWindow.h"
#include "SettingsStore.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// The bindings these tests store go through the settings that TestSupport::SettingsStore() opens,
// so the fixture drops the whole Keys group after each test.
class KeyMapTest : public ::testing::Test {
protected:
    // Runs also when an ASSERT ended the test early. A rebinding left behind, such as GoToPage on
    // F5, would otherwise be loaded by the next test that reads the stored keys.
    void TearDown() override { TestSupport::SettingsStore()->remove("Keys"); }
};

// Walks the command table once and holds it against the actions of a real window. The two
// containers carry what was seen in earlier rounds, so a repeated action name or key shows up at
// its second owner.
TEST_F(KeyMapTest, EveryCommandHasItsOwnActionWithItsDefaultKeysAndNoKeyServesTwo) {
    MainWindow window;
    QSet<QString> actions;
    // From a key's portable text to the id of the command that claimed it first; a failure names
    // both commands.
    std::map<QString, QString> owners;
    for (const CommandTable::Command& command : CommandTable::Commands()) {
        SCOPED_TRACE(command.id);
        EXPECT_FALSE(actions.contains(command.actionName));
        actions.insert(command.actionName);
        QAction* action = window.Keys()->Action(command.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName(), command.actionName);
        // Looking an action up by name gives one even when two share it, hence the count of
        // exactly one.
        EXPECT_EQ(window.findChildren<QAction*>(command.actionName).size(), 1);
        EXPECT_EQ(action->shortcuts(), command.defaults);
        if (command.section == CommandTable::Section::Reading)
            EXPECT_EQ(action->isCheckable(), command.kind != CommandTable::Kind::Plain);
        EXPECT_FALSE(command.defaults.isEmpty());
        for (const QKeySequence& key : command.defaults) {
            const QString text = key.toString();
            // The check uses count(), because operator[] would insert an empty owner. In the
            // message operator[] is harmless: it is built only after the check has failed, when
            // the key is there.
            EXPECT_EQ(owners.count(text), 0u) << text.toStdString() << " is also " << owners[text].toStdString();
            owners[text] = command.id;
        }
    }
}

// Stores a changed key and an emptied command, then reads them back in three ways: as raw
// settings, through LoadBindings and through a new KeyMap. Storing the defaults at the end must
// undo both entries.
TEST_F(KeyMapTest, RebindingsSurviveAndOnlyDifferencesAreStored) {
    KeyMap::Bindings bindings = KeyMap::DefaultBindings();
    bindings["GoToPage"] = {QKeySequence(Qt::Key_F5)};
    bindings["Home"] = {}; // every key taken away
    KeyMap::StoreBindings(bindings);

    {
        const auto settings = TestSupport::SettingsStore();
        settings->beginGroup("Keys");
        // Home needs its entry although it has no keys left: commands without one come back with
        // their defaults, so leaving it out would return the Home key to it.
        EXPECT_EQ(settings->childKeys(), QStringList({"GoToPage", "Home"}));
    }
    EXPECT_EQ(KeyMap::LoadBindings(), bindings);

    // A key map made now follows the user's keys.
    QWidget window;
    const KeyMap keys(&window);
    // An empty command means that the key does nothing. Ctrl+G is GoToPage's default, so a new key
    // replaces the old ones and is not added to them; the right bracket was not touched and still
    // turns the page.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* command;
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "GoToPage"},
        {Qt::Key_G, Qt::ControlModifier, ""},
        {Qt::Key_Home, Qt::NoModifier, ""},
        {Qt::Key_BracketRight, Qt::NoModifier, "PageForward"},
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(keys.CommandFor(&event), c.command) << c.key;
    }

    // Back to the defaults: nothing of the user's is left behind.
    KeyMap::StoreBindings(KeyMap::DefaultBindings());
    const auto settings = TestSupport::SettingsStore();
    settings->beginGroup("Keys");
    EXPECT_TRUE(settings->childKeys().isEmpty());
}

// Of the four stored texts two are left: the empty one gives no key and the second "End" adds
// nothing. The order stays, and Ctrl+L is kept although ToggleLibraries has it by default.
TEST_F(KeyMapTest, UnreadableStoredKeysAreLeftOut) {
    TestSupport::SettingsStore()->setValue("Keys/LastPage", QStringList({"", "End", "End", "Ctrl+L"}));
    EXPECT_EQ(KeyMap::LoadBindings()["LastPage"], QList<QKeySequence>({QKeySequence(Qt::Key_End), QKeySequence("Ctrl+L")}));
}

// Shift is forgiven where it is needed to type the symbol itself, as for plus on many keyboards,
// but it makes Ctrl+Shift+G a different key from Ctrl+G.
TEST_F(KeyMapTest, ShiftedSymbolsMatchTheirKeyButShiftedLettersDoNot) {
    const KeyMap::Bindings bindings = KeyMap::DefaultBindings();
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, "+");
    EXPECT_EQ(KeyMap::CommandFor(bindings, &plus), "ZoomIn");
    QKeyEvent shiftedLetter(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(KeyMap::CommandFor(bindings, &shiftedLetter), "");
    // Pressing a modifier arrives as a key press of its own and must not be taken for a command.
    QKeyEvent shiftAlone(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(KeyMap::CommandFor(bindings, &shiftAlone), "");
}

TEST_F(KeyMapTest, HelpListsEveryKeyWithWhatItDoes) {
    const QString help = KeyMap::HelpHtml(KeyMap::DefaultBindings());
    for (const char* line : {"<li>], Forward: Next page</li>", "<li>Right: Turn toward the right",
                             "<li>Ctrl+End, End: Last page</li>", "<li>Ctrl+G: Go to a page</li>",
                             "<li>Ctrl+C, Ctrl+W: Close the selected comic</li>",
                             "<li>Home, F1, Ctrl+H: Home</li>", "<li>Ctrl+O: Open a comic file directly</li>"})
        EXPECT_TRUE(help.contains(line)) << line;
    // Viewing keys come before the window's.
    EXPECT_LT(help.indexOf("Next page"), help.indexOf("Windows"));
    // indexOf gives -1 for missing text. Without the "Windows" heading the check above would fail,
    // since no position lies below -1, and the loop has already looked for the texts on the other
    // side.
    EXPECT_GT(help.indexOf("Open a comic file"), help.indexOf("Windows"));
}

// Pins the default keys down one by one, together with near misses: the same key with one modifier
// more, or without Ctrl, must give the empty command.
TEST_F(KeyMapTest, EachDefaultKeyStandsForItsCommand) {
    QWidget window;
    const KeyMap keys(&window);
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        Qt::KeyboardModifiers modifiers;
        int key;
        const char* command;
    } cases[] = {
        {none, Qt::Key_1, "OnePage"},
        {none, Qt::Key_2, "TwoPages"},
        {none, Qt::Key_3, "ContinuousView"},
        {none, Qt::Key_4, "FitWidth"},
        {Qt::KeypadModifier, Qt::Key_4, ""},
        {none, Qt::Key_5, "FitHeight"},
        {none, Qt::Key_6, "FitAll"},
        {none, Qt::Key_BracketLeft, "PageBack"},
        {none, Qt::Key_Back, "PageBack"},
        {none, Qt::Key_BracketRight, "PageForward"},
        {none, Qt::Key_Forward, "PageForward"},
        {none, Qt::Key_Home, "Home"},
        {none, Qt::Key_F1, "Home"},
        {none, Qt::Key_F11, "FullScreen"},
        {none, Qt::Key_O, ""},
        {none, Qt::Key_Tab, ""},
        {ctrl, Qt::Key_C, "CloseComic"},
        {ctrl, Qt::Key_F, "SearchLibrary"},
        {ctrl, Qt::Key_H, "Home"},
        {ctrl, Qt::Key_L, "ToggleLibraries"},
        {ctrl, Qt::Key_O, "OpenComic"},
        {ctrl, Qt::Key_P, "ShowOptions"},
        {ctrl, Qt::Key_Q, "Quit"},
        {ctrl, Qt::Key_R, "ShowRecent"},
        {ctrl, Qt::Key_T, "ToggleTabs"},
        {ctrl, Qt::Key_Tab, "NextTab"},
        {ctrl, Qt::Key_1, ""},
        // Keys added since the first version.
        {none, Qt::Key_Right, "PageRight"},
        {none, Qt::Key_Left, "PageLeft"},
        {ctrl, Qt::Key_Home, "FirstPage"},
        {ctrl, Qt::Key_End, "LastPage"},
        {none, Qt::Key_End, "LastPage"},
        {ctrl, Qt::Key_G, "GoToPage"},
        {ctrl, Qt::Key_W, "CloseComic"},
        {none, Qt::Key_Plus, "ZoomIn"},
        {Qt::ShiftModifier, Qt::Key_Plus, "ZoomIn"},
        {none, Qt::Key_Minus, "ZoomOut"},
        {ctrl, Qt::Key_0, "ZoomReset"},
        {none, Qt::Key_C, "CropBorders"},
        {ctrl, Qt::Key_Right, "RotateRight"},
        {ctrl, Qt::Key_Left, "RotateLeft"},
        {Qt::ShiftModifier, Qt::Key_Right, ""},
        {ctrl | Qt::ShiftModifier, Qt::Key_O, ""},
        {ctrl | Qt::KeypadModifier, Qt::Key_O, ""},
        {Qt::AltModifier, Qt::Key_O, ""},
        {Qt::ShiftModifier, Qt::Key_F11, ""},
        {Qt::MetaModifier, Qt::Key_Q, ""},
    };
    for (const auto& c : cases) {
        // The text is empty, so a match has to come from key and modifiers alone; Shift with plus
        // still gives ZoomIn here.
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString());
        // A new QKeyEvent starts out accepted. Ignoring it first is what lets the check below
        // notice a CommandFor that accepts it.
        event.ignore();
        EXPECT_EQ(keys.CommandFor(&event), c.command)
            << "key " << c.key << " modifiers " << c.modifiers.toInt();
        EXPECT_FALSE(event.isAccepted()) << "the caller decides whether to accept";
    }
}

// With a count of 2 one event stands for two presses of a held key. The three keys all have a
// command when pressed once, so the empty answer comes from the repeat.
TEST_F(KeyMapTest, CompressedAutoRepeatIsNoCommand) {
    QWidget window;
    const KeyMap keys(&window);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{Qt::Key_BracketRight, Qt::NoModifier}, {Qt::Key_1, Qt::NoModifier}, {Qt::Key_O, Qt::ControlModifier}};
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), true, 2);
        EXPECT_EQ(keys.CommandFor(&event), "") << c.key;
    }
}

namespace {
// Lives outside the test because qInstallMessageHandler takes a plain function pointer, which
// can't carry captures.
std::vector<QString> debugLines;
void CollectDebug(QtMsgType, const QMessageLogContext&, const QString& message) { debugLines.push_back(message); }
} // namespace

// Presses the same key twice, with the category off and then on. Only the second press may leave
// lines.
TEST_F(KeyMapTest, KeyDiagnosticsAreSilentUnlessTheirCategoryIsOn) {
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&CollectDebug);
    QWidget window;
    const KeyMap keys(&window);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::NoModifier, "]");
    keys.CommandFor(&press);
    EXPECT_TRUE(debugLines.empty());
    QLoggingCategory::setFilterRules("tessarine.keys.debug=true");
    keys.CommandFor(&press);
    // Rules and handler are process-wide. Both go back before the ASSERT below, which would leave
    // the test early and keep collecting the messages of later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    // Has to be an ASSERT, since the next lines index into the list.
    ASSERT_EQ(debugLines.size(), 2u);
    EXPECT_EQ(debugLines[0], "Analyzing key press with count 1 and text \"]\"...");
    EXPECT_TRUE(debugLines[1].contains("PageForward"));
}

// The README's key table, row by row, as the key map gives it.
TEST_F(KeyMapTest, ReadmeKeyTableMatchesTheKeyMap) {
    QFile readme(QStringLiteral(TESSARINE_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf("| Key | Does |");
    ASSERT_GE(start, 0);
    QStringList shown;
    // Skips the heading row and the row of dashes; the table ends at the first line that doesn't
    // start with a bar.
    for (const QString& line : text.mid(start).split('\n').mid(2)) {
        if (!line.startsWith('|'))
            break;
        shown.append(line);
    }
    QStringList expected;
    // Rows are compared as a list, so the README must also follow the order of the command table.
    for (const CommandTable::Command& command : CommandTable::Commands())
        expected.append(QStringLiteral("| %1 | %2 |").arg(KeyMap::KeysText(command.defaults), command.description));
    EXPECT_EQ(shown, expected) << "README rows should read:\n" << expected.join('\n').toStdString();
}

} // namespace
