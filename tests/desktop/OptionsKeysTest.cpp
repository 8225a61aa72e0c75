// The Keys page and the version-check switch of the options, and how the window takes
// them up.
#include "DialogScript.h"
#include "window/KeyBindingsPage.h"
#include "commands/KeyMap.h"
#include "window/Options.h"
#include "MainWindowTesting.h"
#include "window/TextUpdateBrowser.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace MainWindowTesting;

namespace {

// Accepting the options writes the key bindings and the version switch to a store that outlives
// the test, so both are removed after each test. Left in place, they would meet the next test
// where it compares the stored bindings with the defaults.
class OptionsKeysTest : public ::testing::Test {
protected:
    void TearDown() override {
        const auto settings = TestSupport::SettingsStore();
        settings->remove("Keys");
        settings->remove("VersionCheck/AtStartUp");
    }

    ReaderSettings _settings;
};

TEST_F(OptionsKeysTest, AKeyOfAnotherCommandIsRefusedWithAMessage) {
    Options options(_settings);
    auto* page = options.findChild<KeyBindingsPage*>();
    ASSERT_NE(page, nullptr);
    DialogScript dialogs;
    // The refusal is checked from three sides: the return value, exactly one message that names
    // the present holder of the key, and bindings that still hold only the default Ctrl+G.
    EXPECT_FALSE(page->AddKey("GoToPage", QKeySequence("Ctrl+O")));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().text.toStdString(),
              "Ctrl+O is already the key of \"Open a comic file directly\". Take it away from there first.");
    EXPECT_EQ(page->Bindings().at("GoToPage"), QList<QKeySequence>({QKeySequence("Ctrl+G")}));

    // Taken away from Open first, the key is free.
    page->ClearKeys("OpenComic");
    EXPECT_TRUE(page->AddKey("GoToPage", QKeySequence("Ctrl+O")));
    // Open's defaults come back only as far as no one else holds them now.
    page->RestoreDefaults("OpenComic");
    // Ctrl+O is the only default looked for here, and GoToPage holds it now, so restoring gives
    // OpenComic an empty list instead of two commands with one key.
    EXPECT_TRUE(page->Bindings().at("OpenComic").isEmpty());
}

TEST_F(OptionsKeysTest, TheKeyFieldAndButtonsEditTheSelectedCommand) {
    Options options(_settings);
    auto* table = options.findChild<QTableWidget*>("tableKeys");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), static_cast<int>(CommandTable::Commands().size()));
    int row = 0;
    // The row is found by its caption, so the test does not depend on the order of the commands.
    // The caption has to be in the table, as nothing else ends the loop.
    while (table->item(row, 0)->text() != "Go to a page")
        ++row;
    // The key field and the three buttons work on the selected row, so the selection has to come
    // first. Column 1 then goes from "Ctrl+G, F5" through empty back to "Ctrl+G".
    table->selectRow(row);
    options.findChild<QKeySequenceEdit*>("keySequenceEdit")->setKeySequence(QKeySequence(Qt::Key_F5));
    options.findChild<QPushButton*>("pushButtonAddKey")->click();
    EXPECT_EQ(table->item(row, 1)->text(), "Ctrl+G, F5");
    options.findChild<QPushButton*>("pushButtonRemoveKeys")->click();
    EXPECT_EQ(table->item(row, 1)->text(), "");
    options.findChild<QPushButton*>("pushButtonDefaultKeys")->click();
    EXPECT_EQ(table->item(row, 1)->text(), "Ctrl+G");
}

TEST_F(OptionsKeysTest, CancelKeepsTheKeysAndOkStoresThem) {
    {
        // Each dialog lives in its own block, so it is destroyed before the stored values are
        // checked and the next dialog starts from the settings alone.
        Options options(_settings);
        options.findChild<KeyBindingsPage*>()->AddKey("GoToPage", QKeySequence(Qt::Key_F5));
        options.findChild<QCheckBox*>("checkBoxVersionCheck")->setChecked(false);
        options.reject();
    }
    EXPECT_EQ(KeyMap::LoadBindings(), KeyMap::DefaultBindings());
    EXPECT_TRUE(_settings.CheckVersionAtStartUp());
    {
        Options options(_settings);
        EXPECT_TRUE(options.findChild<QCheckBox*>("checkBoxVersionCheck")->isChecked());
        options.findChild<KeyBindingsPage*>()->AddKey("GoToPage", QKeySequence(Qt::Key_F5));
        options.findChild<QCheckBox*>("checkBoxVersionCheck")->setChecked(false);
        options.accept();
    }
    EXPECT_EQ(KeyMap::LoadBindings().at("GoToPage"), QList<QKeySequence>({QKeySequence("Ctrl+G"), QKeySequence(Qt::Key_F5)}));
    // A second ReaderSettings object is asked on purpose: its false comes from what OK stored, not
    // from the members of _settings.
    EXPECT_FALSE(ReaderSettings().CheckVersionAtStartUp());
    Options again(_settings);
    EXPECT_FALSE(again.findChild<QCheckBox*>("checkBoxVersionCheck")->isChecked());
}

TEST_F(OptionsKeysTest, TheWindowTakesUpNewKeysAndTheVersionSwitchWhenOptionsAreConfirmed) {
    MainWindow window;
    window.show();
    // The timer is queued before the action is triggered because the trigger returns only once the
    // modal dialog is closed. The lambda therefore runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<Options*>(QApplication::activeModalWidget());
        if (!options)
            return;
        // AddKey appends to the keys a command has, so Home is cleared first. Otherwise F1 would
        // stay beside F2 and the help text would still list it.
        options->findChild<KeyBindingsPage*>()->ClearKeys("Home");
        options->findChild<KeyBindingsPage*>()->AddKey("Home", QKeySequence(Qt::Key_F2));
        options->findChild<QCheckBox*>("checkBoxVersionCheck")->setChecked(false);
        options->accept();
    });
    Action(window, "actionOptions")->trigger();

    EXPECT_EQ(Action(window, "action_Home")->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::Key_F2)}));
    EXPECT_EQ(Action(window, "action_Home")->toolTip(), "Home (F2)");
    const QString help = window.findChild<QTextBrowser*>("textBrowserHome")->toPlainText();
    EXPECT_TRUE(help.contains("F2: Home"));
    EXPECT_FALSE(help.contains("F1: Home"));
    EXPECT_TRUE(window.findChild<TextUpdateBrowser*>()->toPlainText().contains("turned off"));
}

TEST_F(OptionsKeysTest, WithTheCheckOffTheHomeTabSaysSo) {
    // The window is not handed _settings, so the switch has to be set before the window is built
    // and reach it through the shared settings.
    _settings.SetCheckVersionAtStartUp(false);
    MainWindow window;
    EXPECT_TRUE(window.findChild<TextUpdateBrowser*>()->toPlainText().contains("turned off"));
}

} // namespace
