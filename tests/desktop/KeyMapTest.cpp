// The key table: no key serves two commands, the user's keys survive a restart, and the
// README's key table says what the program does.
#include "common/DesktopComicUtilities.h"
#include "commands/KeyMap.h"
#include "SettingsStore.h"

#include <QFile>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class KeyMapTest : public ::testing::Test {
protected:
    void TearDown() override { TestSupport::SettingsStore()->remove("Keys"); }
};

TEST_F(KeyMapTest, NoDefaultKeyServesTwoCommandsAndEveryCommandHasItsOwnAction) {
    QSet<QString> actions;
    std::map<QString, QString> owners;
    for (const KeyMap::Command& command : KeyMap::Commands()) {
        EXPECT_FALSE(actions.contains(command.actionName)) << command.actionName;
        actions.insert(command.actionName);
        EXPECT_FALSE(command.defaults.isEmpty()) << command.id;
        for (const QKeySequence& key : command.defaults) {
            const QString text = key.toString();
            EXPECT_EQ(owners.count(text), 0u) << text.toStdString() << " is also " << owners[text].toStdString();
            owners[text] = command.id;
        }
    }
}

TEST_F(KeyMapTest, RebindingsSurviveAndOnlyDifferencesAreStored) {
    KeyMap::Bindings bindings = KeyMap::DefaultBindings();
    bindings["GoToPage"] = {QKeySequence(Qt::Key_F5)};
    bindings["Home"] = {}; // every key taken away
    KeyMap::StoreBindings(bindings);

    {
        const auto settings = TestSupport::SettingsStore();
        settings->beginGroup("Keys");
        EXPECT_EQ(settings->childKeys(), QStringList({"GoToPage", "Home"}));
    }
    EXPECT_EQ(KeyMap::LoadBindings(), bindings);

    // The translation follows the user's keys.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        DesktopComicUtilities::KeyCommand command;
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, DesktopComicUtilities::GoToPage},
        {Qt::Key_G, Qt::ControlModifier, DesktopComicUtilities::None},
        {Qt::Key_Home, Qt::NoModifier, DesktopComicUtilities::None},
        {Qt::Key_BracketRight, Qt::NoModifier, DesktopComicUtilities::PageForward},
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(KeyMap::CommandForKeyPress(&event), c.command) << c.key;
    }

    // Back to the defaults: nothing of the user's is left behind.
    KeyMap::StoreBindings(KeyMap::DefaultBindings());
    const auto settings = TestSupport::SettingsStore();
    settings->beginGroup("Keys");
    EXPECT_TRUE(settings->childKeys().isEmpty());
}

TEST_F(KeyMapTest, UnreadableStoredKeysAreLeftOut) {
    TestSupport::SettingsStore()->setValue("Keys/LastPage", QStringList({"", "End", "End", "Ctrl+L"}));
    EXPECT_EQ(KeyMap::LoadBindings()["LastPage"], QList<QKeySequence>({QKeySequence(Qt::Key_End), QKeySequence("Ctrl+L")}));
}

TEST_F(KeyMapTest, ShiftedSymbolsMatchTheirKeyButShiftedLettersDoNot) {
    const KeyMap::Bindings bindings = KeyMap::DefaultBindings();
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, "+");
    EXPECT_EQ(KeyMap::CommandFor(bindings, &plus), "ZoomIn");
    QKeyEvent shiftedLetter(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(KeyMap::CommandFor(bindings, &shiftedLetter), "");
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
    EXPECT_GT(help.indexOf("Open a comic file"), help.indexOf("Windows"));
}

namespace {
std::vector<QString> debugLines;
void CollectDebug(QtMsgType, const QMessageLogContext&, const QString& message) { debugLines.push_back(message); }
} // namespace

TEST_F(KeyMapTest, KeyDiagnosticsAreSilentUnlessTheirCategoryIsOn) {
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&CollectDebug);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::NoModifier, "]");
    KeyMap::CommandForKeyPress(&press);
    EXPECT_TRUE(debugLines.empty());
    QLoggingCategory::setFilterRules("tessarine.keys.debug=true");
    KeyMap::CommandForKeyPress(&press);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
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
    for (const QString& line : text.mid(start).split('\n').mid(2)) {
        if (!line.startsWith('|'))
            break;
        shown.append(line);
    }
    QStringList expected;
    for (const KeyMap::Command& command : KeyMap::Commands())
        expected.append(QStringLiteral("| %1 | %2 |").arg(KeyMap::KeysText(command.defaults), command.description));
    EXPECT_EQ(shown, expected) << "README rows should read:\n" << expected.join('\n').toStdString();
}

} // namespace
