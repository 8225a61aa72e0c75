/*
 * Drives the libraries panel from end to end: comic folders are built on disk, registered in a
 * ReaderSettings, walked by the panel's background scan and compared with what the tree then
 * shows. The fixture's Panel() builds the panel on first use and waits for its walk, so a folder
 * registered before that call is in the first scan. Tests that act during a walk build the panel
 * themselves while a HeldScan blocks it. Dialogs are answered in advance through DialogScript.
 * Settings, library index and thumbnail cache outlive a panel, and resetting _panel and asking for
 * it again plays a second start.
 */
#include "libraries/LibraryViewContent.h"

#include "reading/ComicMemory.h"
#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "ComicUtilities.h"
#include "libraries/ThumbnailCache.h"
#include "libraries/LibraryTreeModel.h"
#include "common/DesktopSettings.h"
#include "common/DesktopComicUtilities.h"
#include "DialogScript.h"
#include "libraries/LibraryScanner.h"
#include "libraries/ComicCover.h"
#include "libraries/LibraryItemDelegate.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryIndexReplay.h"
#include "common/NativePath.h"
#include "libraries/LibraryReadingState.h"
#include "libraries/ContinueReadingMenu.h"
#include "TestArchive.h"
#include "window/MainWindow.h"
#include "TempDir.h"
#include "TestImages.h"
#include "SettingsStore.h"
#include "LibraryIndex.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPainter>
#include <QPdfWriter>
#include <QHeaderView>
#include <QThreadPool>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <utime.h>
#include <functional>

namespace fs = std::filesystem;

// Lets gtest print a QString as text when a check fails. It has to stand outside the unnamed
// namespace: gtest finds it through the namespace of its argument, and QString's is the global
// one.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Makes missing parent folders and a file that only its name marks as a comic. That is enough for
// the scan, which lists these files all the same; tests that open a comic or need its cover write
// real archives.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    TestSupport::WriteFileBytes(path.string(), "not really an archive");
}

// The library every scan test walks: comics at several depths, names the display
// cleaner rewrites, entries the scan must skip, and two folder links, one of them
// leading back to the library itself.
void BuildComicFolder(const fs::path& root) {
    // A pair that differs in case only, one of them with its extension in capitals: both must be
    // listed, as two comics. This needs a file system that tells case apart.
    Touch(root / "A.CBZ");
    Touch(root / "a.cbz");
    Touch(root / "Acrobat.cbr");
    Touch(root / "Batman 012.cbz");
    Touch(root / "notes.txt");
    Touch(root / "cover.jpg");
    Touch(root / "README");
    Touch(root / ".secret.cbz");
    Touch(root / ".hidden" / "Hidden Comic.cbz");
    Touch(root / "Heroes" / "Spawn Vol 3 (2010).cbr");
    Touch(root / "Heroes" / "Inner" / "Batman - 005.cbz");
    // A relative link is resolved from the folder it lies in, so two steps up from Heroes/Inner is
    // the library itself. A scan that followed it blindly would never end.
    fs::create_directory_symlink("../..", root / "Heroes" / "Inner" / "loop");
    // Not a loop, so it is followed: the comic in Heroes/Inner shows a second time under Shortcut
    // and counts twice.
    fs::create_directory_symlink("Heroes/Inner", root / "Shortcut");
    Touch(root / "Vol.1" / "Saga 001.zip");
    // Three levels without a comic, and below a folder with text only. Neither may leave a row in
    // the tree.
    fs::create_directories(root / "Empty" / "Deeper" / "Deepest");
    Touch(root / "TextOnly" / "readme.txt");
}

// One line per row the model shows, indented by depth.
std::string DumpTree(const QTreeView* tree) {
    const QAbstractItemModel* model = tree->model();
    std::string out;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(const QModelIndex&, int)> dump = [&](const QModelIndex& parent, int depth) {
        for (int i = 0; i < model->rowCount(parent); ++i) {
            const QModelIndex row = model->index(i, 0, parent);
            out += std::string(size_t(depth) * 2, ' ') + row.data().toString().toStdString() + "\n";
            dump(row, depth + 1);
        }
    };
    dump(QModelIndex(), 0);
    return out;
}

// Rows named `text` anywhere in the tree.
QModelIndexList FindAll(const QTreeView* tree, const QString& text) {
    const QAbstractItemModel* model = tree->model();
    // An empty model has no first row for the match to start from.
    if (model->rowCount() == 0)
        return {};
    // The -1 asks for all hits, and the exact match keeps "A" and "a" apart.
    return model->match(model->index(0, 0), Qt::DisplayRole, text, -1, Qt::MatchExactly | Qt::MatchRecursive);
}

// Gives the first hit from the top, each folder's content before its next sibling. For "Batman
// #5", which shows twice, that is the one under Heroes/Inner and not the one under Shortcut.
QModelIndex FindItem(const QTreeView* tree, const QString& text) {
    const QModelIndexList found = FindAll(tree, text);
    return found.isEmpty() ? QModelIndex() : found.front();
}

QString ToolTip(const QModelIndex& index) { return index.data(Qt::ToolTipRole).toString(); }
bool Bold(const QModelIndex& index) { return index.data(Qt::FontRole).value<QFont>().bold(); }
bool Enabled(const QModelIndex& index) { return index.flags().testFlag(Qt::ItemIsEnabled); }
QString Text(const QModelIndex& index) { return index.data().toString(); }
// Takes the model from the parent, which must therefore be valid; top-level rows are reached
// through the fixture's Top().
QModelIndex Child(const QModelIndex& parent, int row) { return parent.model()->index(row, 0, parent); }

// Waits in an event loop and not in a sleep, because the panel's timers and the results queued
// from worker threads need this thread's events to arrive.
void Wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Asks the condition about every 10 ms and runs events in between, so the default allows 1000
// rounds. The condition runs on the test's thread and may run many times; some callers open the
// index or start a refresh in it.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000) {
    for (int waited = 0; waited < timeoutMilliseconds; waited += 10) {
        if (condition())
            return true;
        Wait(10);
    }
    // One more look, for a condition that came true during the last wait.
    return condition();
}

// The page and page count the index holds for a comic (-1, 0 when it has no row).
std::pair<int, int> IndexedReading(const fs::path& comic) {
    const QString folder = QString::fromStdString(comic.parent_path().string());
    Velloran::LibraryIndex index(QFile::encodeName(LibraryCheck::IndexFile()).toStdString());
    for (const Velloran::IndexedComic& row :
         index.ComicsIn(LibraryCheck::Key(folder), NativePath::Encode(QDir::cleanPath(folder)).toStdString()))
        if (row.path == comic.string())
            return {row.rememberedPage, row.pages};
    return {-1, 0};
}

// The raw text on the disk, not what a settings object holds in memory. A missing file reads as
// empty, which is how a test proves that nothing was stored.
QString SettingsFileText() {
    QFile file(DesktopSettings::ConfigurationFolder() + "Tessarine.ini");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives each test a fresh folder tree, empty settings and a panel that isn't built until asked
// for. The helpers below go through Panel(), so the first of them that a test calls starts the
// walk.
class LibraryViewContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings and options file lie outside the temporary folder and would carry libraries and
        // remembered pages from one test into the next.
        TestSupport::SettingsStore()->clear();
        QFile::remove(DesktopSettings::ConfigurationFolder() + "Tessarine.ini");
        _root = fs::path(_temp.Path());
        _comics = _root / "Comics";
        BuildComicFolder(_comics);
    }

    // Changes the settings in memory only. A test whose subject reads the options file, as the
    // main window does, has to call Store() as well.
    void Register(const std::string& name, const fs::path& folder) {
        _settings.AddLibraryDirectory(name, folder.string());
    }

    // The hook belongs to the scanner as a whole, not to one panel, and the hooks set here refer
    // to objects of a single test.
    void TearDown() override { LibraryScanner::SetFolderHook(nullptr); }

    // The panel after its first walk of the libraries is done.
    LibraryViewContent& Panel() {
        // After a test resets _panel the next call builds a new one over the same settings, which
        // is how the tests play a restart.
        if (!_panel) {
            _panel = std::make_unique<LibraryViewContent>(_settings);
            // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function
            // giving back a reference can't do.
            EXPECT_TRUE(WaitUntil([&] { return !_panel->IsScanning(); }));
        }
        return *_panel;
    }
    bool Shown(const QString& text) { return Find(text).isValid(); }
    QModelIndex Find(const QString& text) { return FindItem(Tree(), text); }
    QModelIndex Top(int row) { return Tree()->model()->index(row, 0); }
    int TopCount() { return Tree()->model()->rowCount(); }
    // A failed ASSERT in here ends only this helper and marks the test as failed; the caller
    // carries on.
    void WaitForScan() { ASSERT_TRUE(WaitUntil([&] { return !Panel().IsScanning(); })); }
    QTreeView* Tree() { return Panel().findChild<QTreeView*>("treeViewLibraries"); }
    QAction* Action(const char* name) { return Panel().findChild<QAction*>(name); }
    // Calls a slot by its name, so the method needn't be public, but it must be known to Qt's
    // meta-object system or the call fails.
    void Invoke(const char* slot) { ASSERT_TRUE(QMetaObject::invokeMethod(&Panel(), slot)); }
    // Makes the row the current one and also the selected one. The tests show why both matter:
    // copying goes by the current row, the preview by the selection.
    void SelectOnly(const QModelIndex& index) {
        Tree()->clearSelection();
        Tree()->setCurrentIndex(index);
        Tree()->selectionModel()->select(index, QItemSelectionModel::Select);
    }
    // Sets the text and then calls the slot itself, so that the filter applies at once and a test
    // need not sit through the second's delay that follows typing.
    void Search(const QString& text) {
        Panel().findChild<QLineEdit*>("lineEditSearch")->setText(text);
        Invoke("SearchReady");
    }

    TestSupport::TempDir _temp;
    fs::path _root;
    fs::path _comics;
    ReaderSettings _settings;
    // Declared last and so destroyed first: the panel works on _settings and on the files in
    // _temp, and both must outlive it.
    std::unique_ptr<LibraryViewContent> _panel;
};

// What the panel shows for BuildComicFolder: at each level the folders come before the comics, and
// both go by bytes, so "a" stands after "Batman #12". It holds eight comics, with the linked
// "Batman #5" counted twice. Many tests compare against it, so a new file in the builder changes
// this text and the counts.
const char* const ComicsTree = "Comics\n"
                               "  Heroes\n"
                               "    Inner\n"
                               "      Batman #5\n"
                               "    Spawn (2010) V3\n"
                               "  Shortcut\n"
                               "    Batman #5\n"
                               "  Vol\n"
                               "    Saga #1\n"
                               "  A\n"
                               "  Acrobat\n"
                               "  Batman #12\n"
                               "  a\n";

// Beta is a folder inside Comics registered as a library of its own, so its comic is listed in
// both.
TEST_F(LibraryViewContentTest, ScanOrdersFoldersFirstSkipsHiddenEmptyAndLoopsAndCleansNames) {
    Register("Comics", _comics);
    Register("Missing", _root / "nowhere");
    Register("Beta", _comics / "Vol.1");

    // Libraries in byte order of their names; a missing folder is listed empty.
    EXPECT_EQ("Beta\n  Saga #1\n" + std::string(ComicsTree) + "Missing\n", DumpTree(Tree()));
    // Eight in Comics, one in Beta and none in Missing.
    EXPECT_EQ(9, Panel().NumberOfComicsInLibrary());
    for (int i = 0; i < TopCount(); ++i)
        EXPECT_TRUE(Tree()->isExpanded(Top(i)));
}

// Checks the roles that the tree's rows carry besides their names. Kinds run 0 for a library, 1
// for a folder and 2 for a comic; the library's own row has an empty path, and paths keep the name
// on the disk where the row shows the cleaned one.
TEST_F(LibraryViewContentTest, ItemsCarryTheirKindPathAndComicKind) {
    Register("Comics", _comics);
    const auto role = [&](const QString& text, int which) {
        // The table below names a role by its place in this list.
        const int roles[] = {LibraryTreeModel::KindRole, LibraryTreeModel::PathRole, LibraryTreeModel::ComicTypeRole};
        const QModelIndex found = Find(text);
        EXPECT_TRUE(found.isValid());
        return found.data(roles[which]);
    };
    const QString comics = QString::fromStdString(_comics.string());
    struct Expected {
        QString text;
        int kind;
        QString path;
        // An invalid QVariant for rows that aren't comics. The expected values are 0 for .cbz and
        // .zip and 1 for .cbr, with capitals in the extension making no difference.
        QVariant comicKind;
    } cases[] = {
        {"Comics", 0, QString(), QVariant()},
        {"Heroes", 1, comics + "/Heroes", QVariant()},
        {"Vol", 1, comics + "/Vol.1", QVariant()},
        {"A", 2, comics + "/A.CBZ", 0},
        {"Acrobat", 2, comics + "/Acrobat.cbr", 1},
        {"Spawn (2010) V3", 2, comics + "/Heroes/Spawn Vol 3 (2010).cbr", 1},
        {"Saga #1", 2, comics + "/Vol.1/Saga 001.zip", 0},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.text.toStdString());
        EXPECT_EQ(expected.kind, role(expected.text, 0).toInt());
        EXPECT_EQ(expected.path, role(expected.text, 1).toString());
        EXPECT_EQ(expected.comicKind, role(expected.text, 2));
    }
}

// Follows one new library from the dialogs to the tree, the count, the options file and the next
// refresh. The existing library is called Zeta so that the new one, Alpha, sorts before it:
// appended and sorted places then differ.
TEST_F(LibraryViewContentTest, AddingAppendsTheLibraryStoresItAndAnnouncesTheNewCount) {
    Register("Zeta", _comics / "Vol.1");
    std::vector<long> counts;
    QObject::connect(&Panel(), &LibraryViewContent::NumberOfComicsChanged, [&](long count) { counts.push_back(count); });
    // The dot matters: the name offered in the prompt is the folder's name up to it, "my".
    const fs::path extra = _root / "my.extra";
    Touch(extra / "One.cbz");
    Touch(extra / "Two" / "Two.cbr");
    DialogScript dialogs;
    dialogs.AnswerDirectory(QString::fromStdString(extra.string()));
    // Answers are handed over before the action is triggered, in the order in which the dialogs
    // will ask, because the trigger returns only after the dialogs are through.
    dialogs.AnswerText(true, "Alpha");

    Action("action_AddLibrary")->trigger();

    ASSERT_EQ(1, dialogs.TextRequests().size());
    EXPECT_EQ("my", dialogs.TextRequests()[0].preset);
    EXPECT_EQ("Name of the library:", dialogs.TextRequests()[0].label);
    EXPECT_TRUE(dialogs.TextRequests()[0].toolWindow);
    // Announced once the new library's walk is done.
    ASSERT_TRUE(WaitUntil([&] { return !counts.empty(); }));
    ASSERT_EQ(1, counts.size());
    // One comic from Zeta and two from Alpha: the signal carries the total of all libraries, not
    // the number just added.
    EXPECT_EQ(1 + 2, counts[0]);
    // Appended after the existing library until the next load sorts it in.
    EXPECT_EQ("Alpha", Text(Top(1)).toStdString());
    EXPECT_EQ(2u, _settings.LibraryDirectories().size());
    const QString stored = SettingsFileText();
    // Stored in order of name, so Alpha gets number 0 although it was added second.
    EXPECT_TRUE(stored.contains("Name0=Alpha\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Path0=" + QString::fromStdString(extra.string()) + "\n")) << stored.toStdString();
    EXPECT_EQ(QString::fromStdString(extra.string()), TestSupport::SettingsStore()->value("InitialLibraryDirectory"));

    Action("action_RefreshLibraries")->trigger();
    // Looked at before the scan is waited for: the libraries' own rows are in their new order as
    // soon as the refresh is triggered.
    EXPECT_EQ("Alpha", Text(Top(0)).toStdString());
    WaitForScan();
}

// The first answer is accepted but empty, which brings a message and a second prompt. That prompt
// offers the folder's name again, "Vol" for "Vol.1".
TEST_F(LibraryViewContentTest, AnEmptyNameIsRefusedAndAskedAgainWithTheFolderName) {
    Panel();
    DialogScript dialogs;
    dialogs.AnswerDirectory(QString::fromStdString((_comics / "Vol.1").string()));
    dialogs.AnswerText(true, "");
    dialogs.AnswerText(true, " spaced ");

    Action("action_AddLibrary")->trigger();

    ASSERT_EQ(1, dialogs.Messages().size());
    EXPECT_EQ("Name Empty", dialogs.Messages()[0].title);
    EXPECT_TRUE(dialogs.Messages()[0].toolWindow);
    ASSERT_EQ(2, dialogs.TextRequests().size());
    EXPECT_EQ("Vol", dialogs.TextRequests()[1].preset);
    // Used as typed, blanks included.
    EXPECT_EQ(1u, _settings.LibraryDirectories().count(" spaced "));
}

// Names and folders are both compared without regard to case. Each case runs twice, once for
// either answer to the question.
TEST_F(LibraryViewContentTest, ADuplicateNameOrFolderAsksToChooseAgain) {
    Register("Comics", _comics);
    const QString other = QString::fromStdString((_root / "Other").string());
    fs::create_directories(_root / "Other");
    struct Case {
        const char* what;
        QString folder;
        QString name;
    } cases[] = {
        {"same name in other case", other, "COMICS"},
        {"same folder in other case", QString::fromStdString(_comics.string()).toUpper(), "Fresh"},
    };
    for (const auto& duplicate : cases) {
        SCOPED_TRACE(duplicate.what);
        // Yes goes back to the folder chooser, where cancelling ends it.
        {
            DialogScript dialogs;
            dialogs.AnswerDirectory(duplicate.folder);
            dialogs.AnswerText(true, duplicate.name);
            dialogs.AnswerMessage(QMessageBox::Yes);
            // An empty folder is how a cancelled chooser answers. Without it the loop of asking
            // again would have no end.
            dialogs.AnswerDirectory(QString());
            Action("action_AddLibrary")->trigger();
            ASSERT_EQ(1, dialogs.Messages().size());
            EXPECT_EQ("Library Already Exists", dialogs.Messages()[0].title);
            EXPECT_EQ(QMessageBox::Yes | QMessageBox::No, dialogs.Messages()[0].buttons);
            EXPECT_EQ(QMessageBox::Yes, dialogs.Messages()[0].defaultButton);
            // The first choice and the one after Yes; a No leaves it at one.
            EXPECT_EQ(2, dialogs.FileRequests().size());
        }
        // No ends at once.
        {
            DialogScript dialogs;
            dialogs.AnswerDirectory(duplicate.folder);
            dialogs.AnswerText(true, duplicate.name);
            dialogs.AnswerMessage(QMessageBox::No);
            Action("action_AddLibrary")->trigger();
            EXPECT_EQ(1, dialogs.FileRequests().size());
        }
        EXPECT_EQ(1u, _settings.LibraryDirectories().size());
        EXPECT_EQ(1, TopCount());
    }
    // Register never writes the options file, so any text in it would mean that the refused
    // library had been stored.
    EXPECT_TRUE(SettingsFileText().isEmpty());
}

// Cancelling the second dialog adds no library and announces no count, but the folder chosen in
// the first is still kept as the place where the next chooser starts.
TEST_F(LibraryViewContentTest, CancellingTheNamePromptKeepsOnlyTheChosenFolder) {
    Panel();
    std::vector<long> counts;
    QObject::connect(&Panel(), &LibraryViewContent::NumberOfComicsChanged, [&](long count) { counts.push_back(count); });
    DialogScript dialogs;
    dialogs.AnswerDirectory(QString::fromStdString(_comics.string()));
    dialogs.AnswerText(false);

    Action("action_AddLibrary")->trigger();

    EXPECT_TRUE(_settings.LibraryDirectories().empty());
    EXPECT_EQ(0, TopCount());
    EXPECT_EQ(0, counts.size());
    EXPECT_EQ(QString::fromStdString(_comics.string()), TestSupport::SettingsStore()->value("InitialLibraryDirectory"));
}

// The selected row is a comic three levels below its library, and the library above it is what the
// question names and what goes.
TEST_F(LibraryViewContentTest, RemovingFromADeepComicRemovesItsLibraryOnlyOnYes) {
    Register("Comics", _comics);
    Register("Other", _comics / "Vol.1");
    std::vector<long> counts;
    QObject::connect(&Panel(), &LibraryViewContent::NumberOfComicsChanged, [&](long count) { counts.push_back(count); });
    // The first row under Inner, which belongs to Comics; the second library sorts after it and
    // has to stay.
    SelectOnly(Child(Find("Inner"), 0));

    {
        DialogScript dialogs;
        dialogs.AnswerMessage(QMessageBox::No);
        Action("action_RemoveLibrary")->trigger();
        ASSERT_EQ(1, dialogs.Messages().size());
        EXPECT_EQ("Are you sure you want to remove Comics?", dialogs.Messages()[0].text);
        // Pressing Enter without reading must not remove anything.
        EXPECT_EQ(QMessageBox::No, dialogs.Messages()[0].defaultButton);
        EXPECT_EQ(2, TopCount());
    }
    {
        DialogScript dialogs;
        dialogs.AnswerMessage(QMessageBox::Yes);
        Action("action_RemoveLibrary")->trigger();
    }
    EXPECT_EQ("Other\n  Saga #1\n", DumpTree(Tree()));
    ASSERT_EQ(1, counts.size());
    // Only Other's single comic is left. One announcement in all also shows that the No before
    // changed nothing.
    EXPECT_EQ(1, counts[0]);
    EXPECT_EQ(1u, _settings.LibraryDirectories().size());
    const QString stored = SettingsFileText();
    EXPECT_TRUE(stored.contains("Name0=Other\n")) << stored.toStdString();
    // The line break is part of the check: Other's own path runs through the Comics folder, so the
    // bare word is still in the file, but no line may end in it.
    EXPECT_FALSE(stored.contains("Comics\n")) << stored.toStdString();
    // Removing a library takes it out of the settings; the files stay on the disk.
    EXPECT_TRUE(fs::exists(_comics / "Heroes" / "Inner" / "Batman - 005.cbz"));
}

// Refused once with nothing selected and once with two comics of the same library, although there
// the library would be the same for both.
TEST_F(LibraryViewContentTest, RemovingWithoutASingleSelectionIsRefused) {
    Register("Comics", _comics);
    DialogScript dialogs;
    Action("action_RemoveLibrary")->trigger();
    // Lets two rows be selected at once.
    Tree()->setSelectionMode(QAbstractItemView::MultiSelection);
    Tree()->selectionModel()->select(Find("A"), QItemSelectionModel::Select);
    Tree()->selectionModel()->select(Find("a"), QItemSelectionModel::Select);
    Action("action_RemoveLibrary")->trigger();

    ASSERT_EQ(2, dialogs.Messages().size());
    for (const auto& message : dialogs.Messages())
        EXPECT_EQ("Invalid Selection", message.title);
    EXPECT_EQ(1, TopCount());
}

// A search replaces the folders by a flat list of hits, and an empty search must bring back
// exactly the scanned tree. Current rows are set beforehand to see that both changes drop them.
TEST_F(LibraryViewContentTest, SearchFlattensMatchesCaseInsensitivelyAndRestoresTheScannedTree) {
    Register("Comics", _comics);
    Register("Beta", _comics / "Vol.1");
    const std::string scanned = DumpTree(Tree());
    QToolButton* clear = Panel().findChild<QToolButton*>("toolButtonClearSearch");
    Tree()->setCurrentIndex(Find("Acrobat"));

    // Mixed case on purpose, and found inside a word as well: "Acrobat" ends in it. Beta has no
    // hit but keeps its own row.
    Search("bAt");
    // Comics directly in the library first, then the others in scan order.
    EXPECT_EQ("Beta\n"
              "Comics\n"
              "  Acrobat\n"
              "  Batman #12\n"
              "  Batman #5\n"
              "  Batman #5\n",
              DumpTree(Tree()));
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(Tree()->currentIndex().isValid());

    Search("Saga");
    // One hit under each library, since Beta is a folder of Comics.
    EXPECT_EQ(2, FindAll(Tree(), "Saga #1").size());

    Tree()->setCurrentIndex(Find("Acrobat"));
    Search("");
    EXPECT_EQ(scanned, DumpTree(Tree()));
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(Tree()->currentIndex().isValid());
}

// The folder rows vanish while the filter is on, so which of them were open has to be remembered
// and set again afterwards.
TEST_F(LibraryViewContentTest, FoldersTheUserOpenedStayOpenThroughASearch) {
    Register("Comics", _comics);
    Register("Beta", _comics / "Vol.1");
    for (const char* folder : {"Heroes", "Inner", "Vol"})
        Tree()->expand(Find(folder));

    Search("spawn");
    EXPECT_TRUE(Tree()->isExpanded(Top(0)));
    EXPECT_TRUE(Tree()->isExpanded(Top(1)));
    Search("");

    for (const char* folder : {"Heroes", "Inner", "Vol"})
        EXPECT_TRUE(Tree()->isExpanded(Find(folder))) << folder;
    // Never opened by the test. Restoring by opening everything would pass the loop above and fail
    // here.
    EXPECT_FALSE(Tree()->isExpanded(Find("Shortcut")));
    EXPECT_TRUE(Tree()->isExpanded(Top(0)));
    EXPECT_TRUE(Tree()->isExpanded(Top(1)));
}

// Measures the real delay, where the other tests skip it through Search(). The tree has to stay
// whole until a full second has passed without an edit.
TEST_F(LibraryViewContentTest, TypingFiltersOneSecondAfterTheLastEditAndClearingAlmostAtOnce) {
    Register("Comics", _comics);
    const std::string scanned = DumpTree(Tree());
    auto* search = Panel().findChild<QLineEdit*>("lineEditSearch");
    auto* clear = Panel().findChild<QToolButton*>("toolButtonClearSearch");

    search->setText("acro");
    Wait(500);
    EXPECT_EQ(scanned, DumpTree(Tree()));
    search->setText("acrob"); // restarts the wait
    // Now 1200 ms after the first edit but only 700 ms after the second. A delay that wasn't
    // restarted would have run out at 1000 ms and changed the tree.
    Wait(700);
    EXPECT_EQ(scanned, DumpTree(Tree()));
    // The clear button becomes enabled when the filter is applied, so it tells that the delay is
    // over.
    ASSERT_TRUE(WaitUntil([&] { return clear->isEnabled(); }));
    EXPECT_TRUE(Shown("Acrobat"));
    EXPECT_FALSE(Shown("A"));

    clear->click();
    EXPECT_TRUE(search->text().isEmpty());
    // The limit of 500 ms is well below the second that typing waits: an empty text must not be
    // held back in the same way.
    ASSERT_TRUE(WaitUntil([&] { return !clear->isEnabled(); }, 500));
    EXPECT_EQ(scanned, DumpTree(Tree()));
}

// After a refresh the complete new tree shows first, and the text still in the search field is
// applied to it a little later without any further action.
TEST_F(LibraryViewContentTest, RefreshDuringASearchShowsTheNewScanThenFiltersItAgain) {
    Register("Comics", _comics);
    Search("batman");
    // Lies in Heroes itself and not in Inner, so the link doesn't show it a second time and the
    // count goes from eight to nine.
    Touch(_comics / "Heroes" / "Batman Annual.cbz");

    std::vector<long> counts;
    QObject::connect(&Panel(), &LibraryViewContent::NumberOfComicsChanged, [&](long count) { counts.push_back(count); });
    Action("action_RefreshLibraries")->trigger();
    WaitForScan();
    EXPECT_TRUE(Shown("Heroes"));
    EXPECT_TRUE(Shown("A"));
    EXPECT_EQ(std::vector<long>{9}, counts);

    // "A" doesn't match the search, so its disappearance shows that the filter is on again.
    ASSERT_TRUE(WaitUntil([&] { return !Shown("A"); }));
    QStringList shown;
    for (int i = 0; i < Tree()->model()->rowCount(Top(0)); ++i)
        shown << Text(Child(Top(0), i));
    // The library's own comic first, then scan order: Inner is read before the comics of Heroes
    // beside it, and Shortcut comes last with the linked copy.
    EXPECT_EQ(QStringList({"Batman #12", "Batman #5", "Batman Annual", "Batman #5"}), shown);
}

// The list is written from all comics of the library and not from the filtered rows; the search
// for "saga" leaves just one of eight visible.
TEST_F(LibraryViewContentTest, ExportListsEveryComicEvenWhileTheFilterHidesThem) {
    Register("Comics", _comics);
    Register("Missing", _root / "nowhere");
    Search("saga");
    const fs::path exported = _root / "out" / "list";
    fs::create_directories(exported.parent_path());
    DialogScript dialogs;
    dialogs.AnswerSaveFile(QString::fromStdString(exported.string()));

    Action("action_ExportLibraryList")->trigger();

    ASSERT_EQ(1, dialogs.Messages().size());
    EXPECT_EQ("Export Completed", dialogs.Messages()[0].title);
    EXPECT_EQ(QMessageBox::Information, dialogs.Messages()[0].icon);
    EXPECT_EQ("Text Files (*.txt)", dialogs.FileRequests()[0].filter);
    // Names that differ only in case may come in either order.
    // Named without an extension, the list gets ".txt".
    EXPECT_FALSE(fs::exists(exported));
    QStringList lines = QString::fromStdString(TestSupport::ReadFileBytes(exported.string() + ".txt")).split('\n');
    // Keeps the indexing below in range should the file be shorter than an empty list.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(QStringList({"Comics", "=======================", "", ""}),
              QStringList({lines[0], lines[1], lines[lines.size() - 2], lines.back()}));
    // Two heading lines and two empty ones at the end surround the names: eight comics make twelve
    // lines, of which the middle eight are taken. Missing adds no lines.
    QStringList names = lines.mid(2, lines.size() - 4);
    names.sort(Qt::CaseSensitive);
    EXPECT_EQ(QStringList({"A", "Acrobat", "Batman #12", "Batman #5", "Batman #5", "Saga #1", "Spawn (2010) V3", "a"}),
              names)
        << lines.join('|').toStdString();
    EXPECT_EQ(QString::fromStdString(exported.parent_path().string()),
              TestSupport::SettingsStore()->value("InitialExportLibraryDirectory"));

    // The next export starts where the last one went; a name with an extension is kept.
    DialogScript again;
    const fs::path named = exported.parent_path() / "list.md";
    again.AnswerSaveFile(QString::fromStdString(named.string()));
    Action("action_ExportLibraryList")->trigger();
    EXPECT_EQ(QString::fromStdString(exported.parent_path().string()), again.FileRequests()[0].directory);
    EXPECT_TRUE(fs::exists(named));
    EXPECT_FALSE(fs::exists(named.string() + ".txt"));
}

// Tries targets that can't be created and expects one error message for each.
TEST_F(LibraryViewContentTest, ExportToAPlaceThatCannotBeWrittenReportsFailure) {
    Register("Comics", _comics);
    const fs::path locked = _root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Folder permissions do not stop a privileged user; a file in the way stops anyone.
    const bool permissionsHold = !QFile(QString::fromStdString((locked / "probe").string())).open(QIODevice::WriteOnly);
    // A.CBZ is a plain file, so no path can lead through it, whoever runs the test.
    std::vector<fs::path> targets = {_comics / "A.CBZ" / "list.txt"};
    if (permissionsHold)
        targets.push_back(locked / "list.txt");
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        DialogScript dialogs;
        dialogs.AnswerSaveFile(QString::fromStdString(target.string()));

        Action("action_ExportLibraryList")->trigger();

        ASSERT_EQ(1, dialogs.Messages().size());
        EXPECT_EQ("Export Failed", dialogs.Messages()[0].title);
        EXPECT_EQ(QMessageBox::Critical, dialogs.Messages()[0].icon);
        EXPECT_TRUE(dialogs.Messages()[0].toolWindow);
    }
    // Gives the rights back so that the temporary folder can be cleared away.
    fs::permissions(locked, fs::perms::owner_all);
}

// Runs the whole main window, because the panel only reports the chosen comic and the window turns
// that into a tab.
TEST_F(LibraryViewContentTest, ActivatingAComicOpensItInATabAndOtherItemsOpenNothing) {
    fs::create_directories(_root / "Real" / "Inside");
    // Real archives with one picture each, since opening has to read their pages.
    TestSupport::WriteColorComic((_root / "Real" / "Inside" / "Red 001.cbz").string(), {{"01.png", 40, 60, Qt::red}});
    TestSupport::WriteColorComic((_root / "Real" / "Blue.cbz").string(), {{"01.png", 40, 60, Qt::blue}});
    Register("Real", _root / "Real");
    _settings.Store(); // the window reads its libraries from the options file
    MainWindow window;
    auto* panel = window.findChild<LibraryViewContent*>();
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(WaitUntil([&] { return !panel->IsScanning(); }));
    auto* tree = panel->findChild<QTreeView*>("treeViewLibraries");
    auto* tabs = window.findChild<QTabWidget*>("tabWidget");
    // Later counts are relative to this one, whatever tabs the window starts with.
    const int before = tabs->count();

    // A comic is listed in the background before its tab opens.
    const auto opened = [&] { return WaitUntil([&] { return !window.IsOpeningComics(); }); };
    for (const char* text : {"Real", "Inside"})
        emit tree->activated(FindItem(tree, text));
    // Waited for although nothing should open; checked at once, a tab still on its way would be
    // missed.
    ASSERT_TRUE(opened());
    EXPECT_EQ(before, tabs->count());

    emit tree->activated(FindItem(tree, "Red #1"));
    ASSERT_TRUE(opened());
    ASSERT_EQ(before + 1, tabs->count());
    EXPECT_EQ("Red #1", tabs->tabText(tabs->currentIndex()));

    // Open works on the current item the same way.
    tree->setCurrentIndex(FindItem(tree, "Blue"));
    panel->findChild<QAction*>("action_OpenFile")->trigger();
    ASSERT_TRUE(opened());
    ASSERT_EQ(before + 2, tabs->count());
    EXPECT_EQ("Blue", tabs->tabText(tabs->currentIndex()));
}

// Asks for the menu at four places: library, folder, comic and empty space. Only the comic adds
// entries of its own above the library's.
TEST_F(LibraryViewContentTest, ContextMenuDependsOnTheItemUnderThePointer) {
    Register("Comics", _comics);
    Panel().resize(300, 600);
    Panel().show();
    // Calls the slot with a position in the tree and reads the menu that is visible afterwards. It
    // is hidden again before returning, so the next call finds only its own.
    const auto menuAt = [&](const QPoint& pos) {
        QMetaObject::invokeMethod(&Panel(), "TreeContextMenuRequested", Q_ARG(QPoint, pos));
        QStringList texts;
        for (QMenu* menu : Panel().findChildren<QMenu*>())
            if (menu->isVisible()) {
                for (QAction* action : menu->actions())
                    texts << (action->isSeparator() ? "-" : action->text());
                menu->hide();
            }
        return texts.join('|');
    };
    // Rows have a rectangle only once they are laid out, hence the size and show() above, and the
    // row must not lie in a collapsed folder.
    const auto centre = [&](const char* text) { return Tree()->visualRect(Find(text)).center(); };
    const QString library = "&Remove Library|-|&Add Library|&Refresh Libraries";

    EXPECT_EQ(library, menuAt(centre("Comics")));
    EXPECT_EQ(library, menuAt(centre("Heroes")));
    EXPECT_EQ("&Open|&Copy Comic Name|-|" + library, menuAt(centre("Acrobat")));
    // Just above the lower edge, below the last row of the short tree.
    EXPECT_EQ(library, menuAt(QPoint(5, Tree()->viewport()->height() - 5)));
}

// Without a current row the clipboard must keep what it has. With one, the cleaned name is copied
// and not the file's, "Batman 012.cbz".
TEST_F(LibraryViewContentTest, CopyPutsTheShownNameOnTheClipboard) {
    Register("Comics", _comics);
    QApplication::clipboard()->setText("before");
    Action("action_CopyComicName")->trigger();
    EXPECT_EQ("before", QApplication::clipboard()->text());

    Tree()->setCurrentIndex(Find("Batman #12"));
    Action("action_CopyComicName")->trigger();
    EXPECT_EQ("Batman #12", QApplication::clipboard()->text());
}

// Takes the label through its states in turn: nothing selected, a readable comic, a folder, no
// selection again, and a file that is no archive.
TEST_F(LibraryViewContentTest, PreviewShowsTheSelectedComicsTitleImageAndOtherwiseNoPreview) {
    fs::create_directories(_root / "Real");
    TestSupport::WriteColorComic((_root / "Real" / "Red.cbz").string(), {{"01.png", 40, 60, Qt::red}});
    Register("Comics", _comics);
    Register("Real", _root / "Real");
    Panel().resize(250, 600);
    Panel().show();
    QLabel* preview = Panel().findChild<QLabel*>("labelPreview");
    EXPECT_EQ("No Preview", preview->text());

    SelectOnly(Find("Red"));
    ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); }));
    const QImage shown = preview->pixmap().toImage();
    EXPECT_EQ(QColor(Qt::red), shown.pixelColor(shown.width() / 2, shown.height() / 2));
    // Read through the desktop's thumbnail cache, which now holds the cover at the
    // standard size that fills the label.
    const int size = ThumbnailCache::StandardSize(std::max({preview->width(), preview->height(), 256}));
    EXPECT_TRUE(ThumbnailCache::Lookup(QString::fromStdString((_root / "Real" / "Red.cbz").string()), size).has_value());

    SelectOnly(Find("Heroes"));
    EXPECT_EQ("No Preview", preview->text());
    EXPECT_TRUE(preview->pixmap().isNull());
    Tree()->clearSelection();
    EXPECT_EQ("No Preview", preview->text());

    // Not a readable archive: the label reports it as it reports any failed read, and
    // a warning names the file.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("tessarine.preview"))
            warnings.append(text);
    });
    // Acrobat.cbr was made by Touch, so its content is only a line of text.
    SelectOnly(Find("Acrobat"));
    EXPECT_TRUE(WaitUntil([&] { return preview->text() == "Preview Failed"; }));
    // Put back before the ASSERT, and the wait above is an EXPECT, so there is no way past this
    // line that leaves the handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(1, warnings.size());
    EXPECT_TRUE(warnings[0].startsWith("No preview of ") && warnings[0].contains("Acrobat")) << warnings[0].toStdString();
}

TEST_F(LibraryViewContentTest, SplitterPositionSurvivesWhenThePanelWasHidden) {
    Register("Comics", _comics);
    Panel().resize(250, 600);
    Panel().show();
    auto* splitter = Panel().findChild<QSplitter*>("splitter");
    splitter->setSizes({150, 400});
    // Read back after setting, because the splitter fits the requested 150 and 400 to the height
    // it has.
    const QList<int> sizes = splitter->sizes();
    Panel().hide();
    // The panel goes while it is hidden, so the position has to be kept without relying on what is
    // on screen at that moment.
    _panel.reset();

    Panel().resize(250, 600);
    Panel().show();
    EXPECT_EQ(sizes, Panel().findChild<QSplitter*>("splitter")->sizes());
}


// Holds the walk at the library folder until released, so a test can act while a
// scan is certainly running.
class HeldScan {
public:
    explicit HeldScan(const fs::path& folder) : _folder(QString::fromStdString(folder.string())) {
        // The scanner calls this from its own thread with the path of a folder. Only the library's
        // own folder stops it, and only until the first release.
        LibraryScanner::SetFolderHook([this](const QString& path) {
            if (path == _folder && !_released.load()) {
                _held.store(true);
                _release.acquire();
            }
        });
    }
    // Lets the walk go even when a failed ASSERT leaves the test early; the scan's thread would
    // wait forever otherwise.
    ~HeldScan() { Release(); }
    bool Held() const { return _held.load(); }
    void Release() {
        // The exchange lets just one call hand out the permit, so calling Release and then leaving
        // the scope is fine. Walks that come later see the flag and pass without stopping.
        if (!_released.exchange(true))
            _release.release();
    }

private:
    QString _folder;
    // Both flags are shared between the walk's thread and the test's, hence atomic.
    std::atomic<bool> _held{false};
    std::atomic<bool> _released{false};
    QSemaphore _release;
};

TEST_F(LibraryViewContentTest, TheScanRunsInTheBackgroundAndARefreshCancelsIt) {
    Register("Comics", _comics);
    HeldScan hold(_comics);
    // Built here and not by Panel(), which would wait for a scan that can't end while it is held.
    // The helpers find _panel set and use it.
    _panel = std::make_unique<LibraryViewContent>(_settings);
    std::vector<long> counts;
    QObject::connect(_panel.get(), &LibraryViewContent::NumberOfComicsChanged, [&](long count) { counts.push_back(count); });
    ASSERT_TRUE(WaitUntil([&] { return hold.Held(); }));
    // The panel was built while the walk waits: the library is there, named.
    EXPECT_TRUE(_panel->IsScanning());
    EXPECT_EQ("Comics\n", DumpTree(Tree()));

    // Added while the first walk is still blocked, so that the tree of the second load can be told
    // by it.
    Touch(_comics / "Zed.cbz");
    Action("action_RefreshLibraries")->trigger();
    hold.Release();
    WaitForScan();
    std::string withZed = ComicsTree;
    // Byte order puts "Zed" after "Batman #12" and before the lower-case "a", which is the last
    // line.
    withZed.insert(withZed.rfind("  a\n"), "  Zed\n");
    EXPECT_EQ(withZed, DumpTree(Tree()));
    // Only the complete load is announced, not the cancelled one.
    EXPECT_EQ(std::vector<long>{9}, counts);
}

// The reset would hang here if the destructor waited for the walk, as the permit comes only in the
// line after it.
TEST_F(LibraryViewContentTest, ClosingThePanelDuringAScanDoesNotWaitForIt) {
    Register("Comics", _comics);
    HeldScan hold(_comics);
    _panel = std::make_unique<LibraryViewContent>(_settings);
    ASSERT_TRUE(WaitUntil([&] { return hold.Held(); }));

    _panel.reset(); // returns while the walk is still held
    hold.Release();
    // A new panel scans normally after the old walk gave up.
    EXPECT_EQ(ComicsTree, DumpTree(Tree()));
}

TEST_F(LibraryViewContentTest, AFolderThatDisappearsDuringTheScanIsLeftOut) {
    Register("Comics", _comics);
    const QString heroes = QString::fromStdString((_comics / "Heroes").string());
    // Vol.1 exists when the scan starts and is gone before it is done. The walk has to go on and
    // simply lack that folder.
    LibraryScanner::SetFolderHook([&](const QString& path) {
        if (path == heroes)
            fs::remove_all(_comics / "Vol.1");
    });
    EXPECT_EQ("Comics\n"
              "  Heroes\n"
              "    Inner\n"
              "      Batman #5\n"
              "    Spawn (2010) V3\n"
              "  Shortcut\n"
              "    Batman #5\n"
              "  A\n"
              "  Acrobat\n"
              "  Batman #12\n"
              "  a\n",
              DumpTree(Tree()));
    // One fewer than the usual eight: the deleted folder held a single comic.
    EXPECT_EQ(7, Panel().NumberOfComicsInLibrary());
}

TEST_F(LibraryViewContentTest, AnUnreadableFolderIsLeftOut) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser from reading a folder";
    Register("Comics", _comics);
    fs::permissions(_comics / "Heroes", fs::perms::none);
    // The tree is taken while the folder is locked, and the rights are back before the checks, so
    // the temporary folder can be removed whatever they find.
    const std::string tree = DumpTree(Tree());
    fs::permissions(_comics / "Heroes", fs::perms::owner_all);
    EXPECT_EQ(std::string::npos, tree.find("Heroes")) << tree;
    EXPECT_NE(std::string::npos, tree.find("Saga #1")) << tree;
}

// Starts with no library at all and then adds one, the path on which the tree has had no content
// to size its column by.
TEST_F(LibraryViewContentTest, TheFirstLibraryOfAFreshProfileShowsAtOnceNamedWithItsFolders) {
    Panel().resize(250, 600);
    Panel().show();
    const fs::path extra = _root / "Clockwork";
    Touch(extra / "Series" / "Clockwork Fox - The Very Long Title Of The First Issue.cbz");
    DialogScript dialogs;
    dialogs.AnswerDirectory(QString::fromStdString(extra.string()));
    dialogs.AnswerText(true, "Clockwork");
    Action("action_AddLibrary")->trigger();

    // Read before the scan is waited for: the library's row is there and wide enough for its name
    // while its comics are still being looked up.
    const QModelIndex library = Top(0);
    ASSERT_TRUE(library.isValid());
    EXPECT_EQ("Clockwork", Text(library));
    // A row narrower than its text would be cut. The width of the text is measured with the tree's
    // own font.
    const auto nameFits = [&](const QModelIndex& index) {
        const QRect rect = Tree()->visualRect(index);
        return rect.width() >= Tree()->fontMetrics().horizontalAdvance(Text(index));
    };
    EXPECT_TRUE(nameFits(library));
    WaitForScan();
    EXPECT_EQ("Clockwork\n  Series\n    Clockwork Fox - The Very Long Title Of The First Issue\n", DumpTree(Tree()));
    EXPECT_TRUE(nameFits(Find("Series")));
    // Names the panel cuts short are readable in full as tool tips.
    for (const char* name : {"Clockwork", "Series", "Clockwork Fox - The Very Long Title Of The First Issue"})
        EXPECT_EQ(name, ToolTip(Find(name)));
}

// Sixty shelves of fifty comics make the 3000 checked below. Even shelves hold Hellboy and odd
// ones Saga, so of the shelf numbers that begin with 1 the search can hit 1, 11, 13, 15, 17 and
// 19.
TEST_F(LibraryViewContentTest, SearchingThousandsOfComicsShowsTheSameResultAndRestoresTheTree) {
    const fs::path big = _root / "Big";
    QStringList expected;
    for (int folder = 0; folder < 60; ++folder)
        for (int issue = 1; issue <= 50; ++issue) {
            const std::string series = folder % 2 ? "Saga" : "Hellboy";
            char name[64];
            std::snprintf(name, sizeof name, "%s %d %03d.cbz", series.c_str(), folder, issue);
            Touch(big / ("Shelf " + std::to_string(folder)) / name);
        }
    Register("Big", big);
    const std::string scanned = DumpTree(Tree());
    ASSERT_EQ(3000, Panel().NumberOfComicsInLibrary());
    // Row 7 and not the first, so that a view that reopens by position or opens too much gives
    // itself away at row 6.
    const QPersistentModelIndex opened = Child(Top(0), 7);
    Tree()->expand(opened);

    Search("SAGA 1");
    // Flat under the library, in scan order: shelves sort by name, so 1, 10..19, 21, ...
    QStringList shown;
    for (int i = 0; i < Tree()->model()->rowCount(Top(0)); ++i)
        shown << Text(Child(Top(0), i));
    QStringList wanted;
    // Works the expected list out from the disk, with the same cleaning of names but without the
    // panel, its scan or its search.
    for (const QString& shelf : QDir(QString::fromStdString(big.string())).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString& file : QDir(QString::fromStdString((big).string()) + "/" + shelf).entryList(QDir::Files, QDir::Name)) {
            const QString pretty = QString::fromStdString(
                Velloran::ComicUtilities::GetPrettyComicName(QFileInfo(file).completeBaseName().toStdString()));
            if (pretty.contains("saga 1", Qt::CaseInsensitive))
                wanted << pretty;
        }
    // Without this, two empty lists would pass as equal.
    ASSERT_FALSE(wanted.isEmpty());
    EXPECT_EQ(wanted, shown);

    Search("");
    EXPECT_EQ(scanned, DumpTree(Tree()));
    // The row opened before the search is open again (the one before it is a different row).
    EXPECT_TRUE(Tree()->isExpanded(Child(Top(0), 7)));
    EXPECT_FALSE(Tree()->isExpanded(Child(Top(0), 6)));
}


// Remembered pages count from 0, so in a comic of four pages 1 reads "page 2 of 4" and 3, the
// last, reads "Finished". Fresh has no remembered page and stays plain.
TEST_F(LibraryViewContentTest, ComicsShowWhetherTheyAreUnreadInProgressOrFinished) {
    const fs::path folder = _root / "Shelf";
    fs::create_directories(folder);
    const std::vector<TestSupport::ColorPage> pages = {
        {"01.png", 20, 30, Qt::red}, {"02.png", 20, 30, Qt::red}, {"03.png", 20, 30, Qt::red}, {"04.png", 20, 30, Qt::red}};
    for (const char* name : {"Fresh", "Halfway", "Done", "Lately"})
        TestSupport::WriteColorComic((folder / (std::string(name) + ".cbz")).string(), pages);
    const auto comicPath = [&](const char* name) { return (folder / (std::string(name) + ".cbz")).string(); };
    // Pages the page view remembers now, and one only an older version stored under
    // its folded key; where both exist the newer one counts.
    const auto rememberUnderOldKey = [&](const char* name, int page) {
        TestSupport::SettingsStore()->setValue(ComicMemory(comicPath(name)).LegacyKey(), page);
    };
    rememberUnderOldKey("Halfway", 3);
    ComicMemory(comicPath("Halfway")).WritePage(1);
    rememberUnderOldKey("Done", 3);
    // Read in this version: the page sits under the per-comic key only.
    DesktopSettings().SetComicPage(QString::fromStdString(comicPath("Lately")), 2);
    Register("Shelf", folder);

    // The page counts come from the cover pass in the background.
    ASSERT_TRUE(WaitUntil([&] { return ToolTip(Find("Done")) == "Done\nFinished"; }))
        << ToolTip(Find("Done")).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return ToolTip(Find("Halfway")) == "Halfway\npage 2 of 4"; }))
        << ToolTip(Find("Halfway")).toStdString();
    EXPECT_TRUE(Bold(Find("Halfway")));
    EXPECT_TRUE(WaitUntil([&] { return ToolTip(Find("Lately")) == "Lately\npage 3 of 4"; }))
        << ToolTip(Find("Lately")).toStdString();
    // Finished comics are painted like disabled text but are not disabled.
    EXPECT_EQ(QApplication::palette().brush(QPalette::Disabled, QPalette::Text), Find("Done").data(Qt::ForegroundRole).value<QBrush>());
    EXPECT_EQ("Fresh", ToolTip(Find("Fresh")));
    EXPECT_FALSE(Bold(Find("Fresh")));
    // The pass left the covers in the desktop's cache.
    EXPECT_TRUE(ThumbnailCache::Lookup(QString::fromStdString((folder / "Done.cbz").string()), 256).has_value());
    // The background pass reads covers only for comics with a remembered page, so none was made
    // for this one.
    EXPECT_FALSE(ThumbnailCache::Lookup(QString::fromStdString((folder / "Fresh.cbz").string()), 256).has_value());
}

// One comic of every kind the reader opens, each with a red title image.
void BuildEveryKind(const fs::path& folder) {
    fs::create_directories(folder);
    const QByteArray red = TestSupport::MakeImageBytes(40, 60, Qt::red);
    const std::vector<TestSupport::ArchiveEntry> entries = {{"01.png", TestSupport::ToStdString(red)}};
    TestSupport::WriteZip((folder / "Zipped Tale.cbz").string(), entries);
    TestSupport::WriteRar((folder / "Rared Tale.cbr").string(), entries);
    // These two formats are packed by command-line tools, which must be installed where the tests
    // run.
    TestSupport::WriteWithTool((folder / "Seven Tale.cb7").string(), entries, {"7zz", "a", "-bd"});
    TestSupport::WriteWithTool((folder / "Taped Tale.cbt").string(), entries, {"bsdtar", "-cf"});
    QPdfWriter writer(QString::fromStdString((folder / "Paper Tale.pdf").string()));
    writer.setResolution(72);
    // Declared after the writer and so destroyed before it. That ends the painting and completes
    // the PDF by the time the function returns.
    QPainter painter(&writer);
    painter.fillRect(painter.viewport(), Qt::red);
}

// Each kind goes through the same three steps, so a format known to the scan but not to the cover
// reader fails here by name. The names share the word "Tale" for the search.
TEST_F(LibraryViewContentTest, EveryKindTheReaderOpensIsListedSearchedAndPreviewed) {
    BuildEveryKind(_root / "Kinds");
    Register("Kinds", _root / "Kinds");
    Panel().resize(250, 600);
    Panel().show();
    EXPECT_EQ("Kinds\n  Paper Tale\n  Rared Tale\n  Seven Tale\n  Taped Tale\n  Zipped Tale\n", DumpTree(Tree()));
    EXPECT_EQ(5, Panel().NumberOfComicsInLibrary());

    Search("tale");
    EXPECT_EQ(5, Tree()->model()->rowCount(Top(0)));
    Search(QString());

    QLabel* preview = Panel().findChild<QLabel*>("labelPreview");
    for (const char* name : {"Paper Tale", "Rared Tale", "Seven Tale", "Taped Tale", "Zipped Tale"}) {
        SelectOnly(Find(name));
        ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); })) << name << ": " << preview->text().toStdString();
        const QImage shown = preview->pixmap().toImage();
        EXPECT_EQ(QColor(Qt::red), shown.pixelColor(shown.width() / 2, shown.height() / 2)) << name;
    }
}

// One name is far too long for a panel 250 wide and fits at 1600. A tip is due only in the first
// case, and for the short name in neither.
TEST_F(LibraryViewContentTest, NamesUseThePanelsWidthWithTheFullNameAsToolTipOnlyWhenCut) {
    const fs::path folder = _root / "Names";
    const std::string longName = "The Extraordinarily Long Adventures of Somebody Who Never Stops Travelling";
    Touch(folder / "Deep" / "Deeper" / (longName + ".cbz"));
    Touch(folder / "Short.cbz");
    Register("Names", folder);
    Panel().resize(250, 600);
    Panel().show();
    Tree()->expandAll();
    // Lets the layout that follows the new size take place before widths are read.
    QCoreApplication::processEvents();
    const auto* delegate = qobject_cast<LibraryItemDelegate*>(Tree()->itemDelegate());
    ASSERT_NE(nullptr, delegate);
    const auto tipOf = [&](const std::string& name) {
        return delegate->ToolTipFor(Tree(), Find(QString::fromStdString(name)));
    };

    // The column fills the panel, whatever was expanded when the tree was built.
    EXPECT_EQ(Tree()->viewport()->width(), Tree()->header()->sectionSize(0));
    EXPECT_EQ(longName, tipOf(longName).toStdString());
    EXPECT_TRUE(tipOf("Short").isEmpty());

    Panel().resize(1600, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(Tree()->viewport()->width(), Tree()->header()->sectionSize(0));
    EXPECT_TRUE(tipOf(longName).isEmpty());
}

TEST_F(LibraryViewContentTest, APreviewTallerThanTheLargeThumbnailReadsALargerStandardCover) {
    fs::create_directories(_root / "Big");
    const QString comic = QString::fromStdString((_root / "Big" / "Tall.cbz").string());
    TestSupport::WriteColorComic(comic.toStdString(), {{"01.png", 800, 1200, Qt::blue}});
    Register("Big", _root / "Big");
    Panel().resize(450, 1000);
    Panel().show();
    Panel().findChild<QSplitter*>("splitter")->setSizes({300, 700});
    QCoreApplication::processEvents();
    QLabel* preview = Panel().findChild<QLabel*>("labelPreview");
    // The condition the test stands on. With a smaller label the large thumbnail would do and the
    // checks below would say nothing.
    ASSERT_GT(preview->height(), ThumbnailCache::LargeSize);

    SelectOnly(Find("Tall"));
    ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); }));
    EXPECT_GT(preview->pixmap().height(), ThumbnailCache::LargeSize);
    const auto cached = ThumbnailCache::Lookup(comic, ThumbnailCache::StandardSize(preview->height()));
    ASSERT_TRUE(cached.has_value());
    EXPECT_GT(cached->image.height(), ThumbnailCache::LargeSize);
    const QString entry = ThumbnailCache::EntryPath(comic, ThumbnailCache::StandardSize(preview->height()));
    // Which of the two folders it is depends on the height the splitter really gave the label.
    EXPECT_TRUE(entry.contains("/thumbnails/x-large/") || entry.contains("/thumbnails/xx-large/")) << entry.toStdString();
    EXPECT_TRUE(QFile::exists(entry));
}

TEST_F(LibraryViewContentTest, APlaceholderStandsInWhileASlowCoverIsRead) {
    fs::create_directories(_root / "Covers");
    TestSupport::WriteColorComic((_root / "Covers" / "Red.cbz").string(), {{"01.png", 40, 60, Qt::red}});
    TestSupport::WriteColorComic((_root / "Covers" / "Blue.cbz").string(), {{"01.png", 40, 60, Qt::blue}});
    Register("Covers", _root / "Covers");
    Panel().resize(250, 600);
    Panel().show();
    QLabel* preview = Panel().findChild<QLabel*>("labelPreview");
    SelectOnly(Find("Red"));
    ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); }));

    // The cover thread is held, as a slow disk or a large page would hold it.
    QSemaphore release;
    // Takes up the pool that reads covers, so the next cover has to queue behind this job until
    // the semaphore is released.
    ComicCover::Pool()->start([&] { release.acquire(); });
    SelectOnly(Find("Blue"));
    Wait(50);
    EXPECT_TRUE(preview->pixmap().isNull());
    // The red cover of the comic before must be gone as well: left standing, it would pass for
    // Blue's.
    EXPECT_EQ("Loading Preview", preview->text());
    release.release();
    ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); }));
    const QImage shown = preview->pixmap().toImage();
    EXPECT_EQ(QColor(Qt::blue), shown.pixelColor(shown.width() / 2, shown.height() / 2));
}

// Folder times a second in the past, so the index trusts them as they are.
void AgeFolders(const fs::path& root) {
    std::vector<fs::path> folders{root};
    // Links are left alone, since utime follows them. The iterator doesn't enter linked folders
    // either, so the loop back to the library does no harm.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(entry.path());
    for (const fs::path& folder : folders) {
        const struct utimbuf old{1000000, 1000000};
        utime(folder.c_str(), &old);
    }
}

// The first panel's walk fills the index. The second one has to show all of it while its check of
// the disk is still stopped at the first folder.
TEST_F(LibraryViewContentTest, ASecondStartShowsTheTreeFromTheIndexBeforeAnyFolderIsRead) {
    Register("Comics", _comics);
    EXPECT_EQ(ComicsTree, DumpTree(Tree()));
    EXPECT_TRUE(QFileInfo::exists(LibraryCheck::IndexFile()));
    _panel.reset();

    // The check of the folder is held at the library folder itself: nothing on the
    // disk is read, yet the whole tree and its count are there.
    HeldScan hold(_comics);
    _panel = std::make_unique<LibraryViewContent>(_settings);
    // Both must hold at the same moment: the walk is blocked and the tree is already complete.
    ASSERT_TRUE(WaitUntil([&] { return hold.Held() && DumpTree(Tree()) == ComicsTree; }));
    EXPECT_EQ(8, _panel->NumberOfComicsInLibrary());
    EXPECT_TRUE(_panel->IsScanning());
    hold.Release();
    WaitForScan();
    EXPECT_EQ(ComicsTree, DumpTree(Tree()));
}

// A library large enough to be read from the index by two threads, each its half of the
// walk: the tree is still the walk's, every folder once and in its place.
TEST_F(LibraryViewContentTest, ALargeLibraryReadInTwoHalvesIsStillTheWalksTree) {
    // Builds five top folders of 60 parts each. Every tenth part has a subfolder, which with the
    // top itself makes 60 + 6 + 1 = 67 folders per top and 335 in all.
    const fs::path large = _root / "Large";
    const std::string page = TestSupport::ToStdString(TestSupport::MakeImageBytes(8, 8, Qt::red));
    size_t folders = 0;
    const auto comicIn = [&](const fs::path& folder, const std::string& name) {
        fs::create_directories(folder);
        TestSupport::WriteZip((folder / (name + ".cbz")).string(), {{"01.png", page}}, false);
    };
    // "B b" sorts between "B" and "B/...", "C" holds deeper folders and no comic of its own.
    for (const char* top : {"A", "B", "B b", "C", "D"}) {
        if (std::string(top) != "C")
            comicIn(large / top, std::string(top) + " own");
        for (int i = 0; i < 60; ++i) {
            const fs::path folder = large / top / ("Part " + std::to_string(i));
            comicIn(folder, "Issue " + std::to_string(i));
            if (i % 10 == 0)
                comicIn(folder / "Extra", "Extra " + std::to_string(i));
            folders += i % 10 == 0 ? 2 : 1;
        }
        ++folders;
    }
    comicIn(large, "Loose");
    // Should the threshold be raised above this size, the test stops here and doesn't pass on the
    // single-reader path.
    ASSERT_GE(folders, LibraryIndexReplay::FoldersForTwoReaders);
    Register("Large", large);
    const std::string walked = DumpTree(Tree());
    const long comics = Panel().NumberOfComicsInLibrary();
    ASSERT_EQ(4 + 300 + 30 + 1, comics); // the own comics of all but "C", the parts, the extras, "Loose"
    // The index cuts this library in two, so the next start takes the two-reader path.
    const std::string key = LibraryCheck::Key(QString::fromStdString(large.string()));
    // The index is filled in the background, so it is opened afresh until it offers a place to
    // cut. Closing the panel sooner could leave the next start without one.
    ASSERT_TRUE(WaitUntil([&] {
        return !Velloran::LibraryIndex(QFile::encodeName(LibraryCheck::IndexFile()).toStdString())
                    .WalkSplit(key, LibraryIndexReplay::FoldersForTwoReaders)
                    .empty();
    }));
    _panel.reset();

    HeldScan hold(large);
    _panel = std::make_unique<LibraryViewContent>(_settings);
    // The count tells that both halves have arrived while the walk is still held, so the tree
    // compared next comes from the index alone.
    ASSERT_TRUE(WaitUntil([&] { return hold.Held() && _panel->NumberOfComicsInLibrary() == comics; }));
    EXPECT_EQ(walked, DumpTree(Tree()));
    hold.Release();
    WaitForScan();
}

// Follows the state from the page memory into the tree, from there into the index, and after a
// restart back out of the index with its other sources taken away.
TEST_F(LibraryViewContentTest, ReadingStateLivesInTheIndexAndFollowsThePageMemory) {
    const fs::path shelf = _root / "Shelf";
    fs::create_directories(shelf);
    const std::vector<TestSupport::ColorPage> pages = {
        {"01.png", 20, 30, Qt::red}, {"02.png", 20, 30, Qt::red}, {"03.png", 20, 30, Qt::red}, {"04.png", 20, 30, Qt::red}};
    const auto comicPath = [&](const char* name) { return (shelf / (std::string(name) + ".cbz")).string(); };
    for (const char* name : {"Before", "During", "Untouched"})
        TestSupport::WriteColorComic(comicPath(name), pages);
    // Read before the folder was a library: the first walk and the index take it over.
    ComicMemory(comicPath("Before")).WritePage(3);
    Register("Shelf", shelf);
    WaitForScan();
    ASSERT_TRUE(WaitUntil([&] { return ToolTip(Find("Before")) == "Before\nFinished"; }))
        << ToolTip(Find("Before")).toStdString();

    // Read while the panel is open: the tree follows at once, without a refresh.
    ComicMemory(comicPath("During")).WritePage(1);
    ASSERT_TRUE(WaitUntil([&] { return ToolTip(Find("During")) == "During\npage 2 of 4"; }))
        << ToolTip(Find("During")).toStdString();
    EXPECT_TRUE(Bold(Find("During")));
    // The writes land on a worker of their own: what follows reads them from the index.
    ASSERT_TRUE(WaitUntil([&] {
        // Page and page count together: the count comes from reading the comic and must be stored
        // too, since "page 2 of 4" couldn't be shown later without it.
        return IndexedReading(comicPath("Before")) == std::pair(3, 4) && IndexedReading(comicPath("During")) == std::pair(1, 4);
    }));
    _panel.reset();

    // The settings file forgot every page and the comics are gone from the disk, but the
    // check is held: the whole state comes from the index, with no cover to count pages from.
    TestSupport::SettingsStore()->clear();
    for (const char* name : {"Before", "During"})
        fs::remove(comicPath(name));
    HeldScan hold(shelf);
    _panel = std::make_unique<LibraryViewContent>(_settings);
    // "During" has been deleted, so its row can only come from the index.
    ASSERT_TRUE(WaitUntil([&] { return hold.Held() && Shown("During"); }));
    EXPECT_TRUE(WaitUntil([&] { return ToolTip(Find("During")) == "During\npage 2 of 4"; }))
        << ToolTip(Find("During")).toStdString();
    EXPECT_EQ("Before\nFinished", ToolTip(Find("Before")));
    EXPECT_EQ("Untouched", ToolTip(Find("Untouched")));
    // Comics outside the libraries keep their page in the settings file alone.
    const std::string outside = (_root / "Loose.cbz").string();
    ComicMemory(outside).WritePage(5);
    EXPECT_EQ(5, ComicMemory(outside).Read().page);
    hold.Release();
    WaitForScan();
}

// Three comics get a page: First and Second are under way, Done is on its last page and must not
// be listed. The covers and the order are prepared so that each entry can be told from the other.
TEST_F(LibraryViewContentTest, ContinueReadingListsComicsInProgressNewestFirstWithCachedCoversAndOpensThem) {
    const fs::path shelf = _root / "Shelf";
    fs::create_directories(shelf);
    const std::vector<TestSupport::ColorPage> pages = {
        {"01.png", 20, 30, Qt::red}, {"02.png", 20, 30, Qt::red}, {"03.png", 20, 30, Qt::red}, {"04.png", 20, 30, Qt::red}};
    const auto comicPath = [&](const char* name) { return (shelf / (std::string(name) + ".cbz")).string(); };
    for (const char* name : {"First", "Done", "Second", "Untouched"})
        TestSupport::WriteColorComic(comicPath(name), pages);
    Register("Shelf", shelf);
    WaitForScan();
    auto* menu = Panel().findChild<ContinueReadingMenu*>("menuContinueReading");
    ASSERT_NE(nullptr, menu);
    const auto texts = [&] {
        QStringList shown;
        for (const QAction* action : menu->actions())
            shown << action->text();
        return shown;
    };
    ASSERT_TRUE(WaitUntil([&] { return !menu->IsRefreshing(); }));
    // An empty list still shows one entry that says so.
    EXPECT_EQ(QStringList{"No comic in progress"}, texts());

    // Second has a cover in the cache, under the key the index keeps for it.
    const QString second = QString::fromStdString(comicPath("Second"));
    QImage cover(20, 30, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    ASSERT_TRUE(ThumbnailCache::Store(second, ThumbnailCache::NormalSize, cover, 4));
    LibraryReadingState::Instance().StoreCoverKey(second);
    // Second is written last and therefore has to come first in the menu.
    for (const auto& [name, page] : std::vector<std::pair<const char*, int>>{{"First", 1}, {"Done", 3}, {"Second", 2}}) {
        ComicMemory(comicPath(name)).WritePage(page);
        // Each stored before the next, so the index tells which was read last.
        ASSERT_TRUE(WaitUntil([&] { return IndexedReading(comicPath(name)).first == page; })) << name;
    }
    // Finished comics leave the list once their page count is known.
    const QStringList expected{QString::fromUtf8("Second \u2014 page 3 of 4"), QString::fromUtf8("First \u2014 page 2 of 4")};
    // The condition asks for another refresh whenever the last one has ended with the wrong list,
    // as page counts and stored pages arrive from the background at their own pace.
    EXPECT_TRUE(WaitUntil([&] {
        if (!menu->IsRefreshing() && texts() != expected)
            menu->Refresh();
        return texts() == expected;
    })) << texts().join('|').toStdString();
    // Second got a cover in the cache above and shows it; First got none and stays without an
    // icon.
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());

    QSignalSpy chosen(&Panel(), &LibraryViewContent::ComicChosen);
    menu->actions()[0]->trigger();
    ASSERT_EQ(1, chosen.count());
    EXPECT_EQ(second, chosen[0][0].toString());
}

// A refresh compares folder times and skips folders that look unchanged; a rescan reads them all.
// The deleted comic is hidden behind an unchanged time to tell the two apart.
TEST_F(LibraryViewContentTest, RefreshReadsChangedFoldersAndRescanReadsEveryFolder) {
    AgeFolders(_comics);
    Register("Comics", _comics);
    WaitForScan();

    // Gone, but its folder's time put back as it was: only a full rescan notices.
    fs::remove(_comics / "Vol.1" / "Saga 001.zip");
    // Removing the file gave Vol.1 a new time; this sets it back to the one the index has stored.
    AgeFolders(_comics);
    Action("action_RefreshLibraries")->trigger();
    WaitForScan();
    EXPECT_TRUE(Shown("Saga #1"));

    std::vector<long> counts;
    QObject::connect(&Panel(), &LibraryViewContent::NumberOfComicsChanged, [&](long count) { counts.push_back(count); });
    Panel().findChild<QAction*>("action_RescanLibraries")->trigger();
    WaitForScan();
    EXPECT_FALSE(Shown("Saga #1"));
    EXPECT_EQ(std::vector<long>{7}, counts);
}

// Changes the disk under an open panel and triggers nothing. New comics must be put into the
// existing tree, not bring a rebuilt one.
TEST_F(LibraryViewContentTest, ComicsCopiedInOrRemovedShowWithoutARefresh) {
    Register("Comics", _comics);
    WaitForScan();
    Tree()->collapseAll();
    Tree()->expand(Find("Heroes"));
    // A persistent index follows its row through insertions but turns invalid when the model is
    // rebuilt, so it tells whether Spawn's row is still the same one.
    const QPersistentModelIndex spawn = Find("Spawn (2010) V3");
    Touch(_comics / "Heroes" / "Inner" / "Live Wire.cbz");
    Touch(_comics / "Heroes" / "Inner" / "Aardvark.cbz");
    const auto shown = [&](const char* name) {
        return FindAll(Tree(), name).size();
    };
    // Two rows for each file, one under Inner and one under Shortcut.
    ASSERT_TRUE(WaitUntil([&] { return shown("Live Wire") == 2 && shown("Aardvark") == 2; }, 8000));
    WaitForScan();
    // Put in where a walk lists them (also through the Shortcut link), the rest of the
    // tree untouched: the same items, the folders the reader had open still open.
    EXPECT_EQ(spawn, QPersistentModelIndex(Find("Spawn (2010) V3")));
    EXPECT_TRUE(Tree()->isExpanded(Find("Heroes")));
    EXPECT_EQ("Comics\n"
              "  Heroes\n"
              "    Inner\n"
              "      Aardvark\n"
              "      Batman #5\n"
              "      Live Wire\n"
              "    Spawn (2010) V3\n"
              "  Shortcut\n"
              "    Aardvark\n"
              "    Batman #5\n"
              "    Live Wire\n"
              "  Vol\n"
              "    Saga #1\n"
              "  A\n"
              "  Acrobat\n"
              "  Batman #12\n"
              "  a\n",
              DumpTree(Tree()));
    Search("live");
    EXPECT_EQ("Comics\n  Live Wire\n  Live Wire\n", DumpTree(Tree()));
    Search(QString());
    // The eight from before and two new files that count twice each.
    EXPECT_EQ(12, Panel().NumberOfComicsInLibrary());
    // Now a whole new folder and a removal together, on a tree that has already been changed once.
    Touch(_comics / "New Shelf" / "Fresh.cbz");
    fs::remove(_comics / "Acrobat.cbr");
    ASSERT_TRUE(WaitUntil([&] { return Shown("Fresh") && !Shown("Acrobat"); }, 8000));
    WaitForScan();
    // 8, one removed, one in a new folder, and the two new comics twice: also through the Shortcut link.
    EXPECT_EQ(12, Panel().NumberOfComicsInLibrary());
}

// Renaming the folder stands in for a drive that isn't mounted. The tree then comes from the
// index, greyed, and coming back must not need the library to be added again.
TEST_F(LibraryViewContentTest, AnAbsentLibraryKeepsItsTreeGreyedUntilItIsBack) {
    Register("Comics", _comics);
    WaitForScan();
    _panel.reset();
    const fs::path away = _root / "Unmounted";
    fs::rename(_comics, away);

    // The new panel is built in here, while the folder is away.
    WaitForScan();
    EXPECT_EQ(ComicsTree, DumpTree(Tree()));
    EXPECT_EQ(8, Panel().NumberOfComicsInLibrary());
    const QModelIndex library = Top(0);
    EXPECT_FALSE(Enabled(library));
    EXPECT_FALSE(Enabled(Find("Batman #5")));
    EXPECT_EQ("Comics\nThe library folder is not available.", ToolTip(library));

    // Still there after a refresh while absent, and usable again once back.
    Action("action_RefreshLibraries")->trigger();
    WaitForScan();
    EXPECT_EQ(ComicsTree, DumpTree(Tree()));
    fs::rename(away, _comics);
    Action("action_RefreshLibraries")->trigger();
    WaitForScan();
    EXPECT_TRUE(Enabled(Top(0)));
    EXPECT_EQ(ComicsTree, DumpTree(Tree()));
}

// File names are bytes and needn't be valid UTF-8, yet the panel carries paths in QStrings.
// Whatever comes in has to come out the same, or such a file could be listed but not opened.
TEST(NativePath, AnyBytesSurviveTheWayThroughAStringAndValidNamesReadAsUsual) {
    // A byte that fits no valid sequence becomes a lone surrogate, 0xDC00 plus the byte: 0xE9
    // turns into U+DCE9. Valid text never decodes to these, so encoding can tell them from real
    // characters. The cases without a shown text are a sequence cut short, an overlong form and an
    // encoded surrogate.
    const struct {
        const char* bytes;
        const char16_t* shown; // nullptr: only the round trip matters
    } cases[] = {
        {"", u""},
        {"plain.cbz", u"plain.cbz"},
        {"Caf\xc3\xa9.cbz", u"Caf\u00e9.cbz"},
        {"Caf\xe9.cbz", u"Caf\xdce9.cbz"},
        {"\xff\xfe", u"\xdcff\xdcfe"},
        {"cut \xe2\x82", nullptr},
        {"overlong \xc0\xaf", nullptr},
        {"\xf0\x9f\x98\x80 smile \xed\xa0\x80", nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray bytes(c.bytes);
        const QString decoded = NativePath::Decode(bytes);
        EXPECT_EQ(bytes, NativePath::Encode(decoded)) << c.bytes;
        if (c.shown) {
            EXPECT_EQ(QString::fromUtf16(c.shown), decoded) << c.bytes;
        }
    }
}

// Takes such a name through listing, opening and preview, first from a walk and then from the
// index, as a loss of bytes at any stage would point to a file that doesn't exist.
TEST_F(LibraryViewContentTest, AComicNamedInBytesThatAreNotUtf8IsListedOpenedAndPreviewed) {
    const fs::path folder = _root / "Bytes";
    fs::create_directories(folder);
    const std::string file = folder.string() + "/Caf\xe9 Noir.cbz"; // Latin-1, not UTF-8
    TestSupport::WriteColorComic(file, {{"01.png", 40, 60, Qt::red}});
    Register("Bytes", folder);
    Panel().resize(250, 600);
    Panel().show();
    ASSERT_EQ(1, Panel().NumberOfComicsInLibrary());
    // Found by its place, since the odd byte has no obvious text to search the tree for.
    const QModelIndex comic = Child(Top(0), 0);
    ASSERT_TRUE(comic.isValid());

    QString chosen;
    QObject::connect(&Panel(), &LibraryViewContent::ComicChosen, [&](const QString& path) { chosen = path; });
    Tree()->setCurrentIndex(comic);
    Action("action_OpenFile")->trigger();
    EXPECT_EQ(file, NativePath::Encode(chosen).toStdString());

    SelectOnly(comic);
    QLabel* preview = Panel().findChild<QLabel*>("labelPreview");
    ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); })) << preview->text().toStdString();

    // The same from the index on the next start.
    _panel.reset();
    ASSERT_EQ(1, Panel().NumberOfComicsInLibrary());
    Tree()->setCurrentIndex(Child(Top(0), 0));
    // The first connection went with the old panel, so the new one needs its own.
    QObject::connect(&Panel(), &LibraryViewContent::ComicChosen, [&](const QString& path) { chosen = path; });
    Action("action_OpenFile")->trigger();
    EXPECT_EQ(file, NativePath::Encode(chosen).toStdString());
}

// Builds a minimal ComicInfo.xml with a fixed publisher. The values go in as they are, so they
// must not contain characters that XML reserves.
std::string ComicInfoXml(const char* series, const char* volume, const char* number, const char* writer, int year) {
    return std::string("<ComicInfo><Series>") + series + "</Series><Volume>" + volume + "</Volume><Number>" + number +
           "</Number><Writer>" + writer + "</Writer><Publisher>Image</Publisher><Year>" + std::to_string(year) +
           "</Year></ComicInfo>";
}

// Three comics carry a ComicInfo.xml and one doesn't. The writer's name and the year stand in no
// file name, so hits for them can only come from the XML.
TEST_F(LibraryViewContentTest, ComicInfoIsReadInTheBackgroundForSearchAndGroupingBySeries) {
    const fs::path shelf = _root / "Shelf";
    fs::create_directories(shelf / "Later");
    const std::string page = TestSupport::ToStdString(TestSupport::MakeImageBytes(20, 30, Qt::red));
    TestSupport::WriteZip((shelf / "First Issue.cbz").string(),
                          {{"01.png", page}, {"ComicInfo.xml", ComicInfoXml("Saga", "1", "1", "Brian K. Vaughan", 2012)}});
    TestSupport::WriteZip((shelf / "Second Issue.cbz").string(),
                          {{"01.png", page}, {"ComicInfo.xml", ComicInfoXml("Saga", "1", "2", "Brian K. Vaughan", 2012)}});
    TestSupport::WriteZip((shelf / "Later" / "Tenth Issue.cbz").string(),
                          {{"01.png", page}, {"ComicInfo.xml", ComicInfoXml("Saga", "2", "10", "Brian K. Vaughan", 2014)}});
    TestSupport::WriteZip((shelf / "Loose.cbz").string(), {{"01.png", page}});
    Register("Shelf", shelf);
    WaitForScan();

    Search("vaughan");
    EXPECT_EQ("Shelf\n  First Issue\n  Second Issue\n  Tenth Issue\n", DumpTree(Tree()));
    // The year of one comic only, the one in the subfolder.
    Search("2014");
    EXPECT_EQ("Shelf\n  Tenth Issue\n", DumpTree(Tree()));
    Search("loose");
    EXPECT_EQ("Shelf\n  Loose\n", DumpTree(Tree()));
    Search(QString());

    Panel().findChild<QAction*>("action_GroupBySeries")->trigger();
    WaitForScan();
    // Series, then volume, then comics. The folder Later is gone because grouping goes by
    // ComicInfo and not by place, and the comic without ComicInfo stays directly under the
    // library.
    EXPECT_EQ("Shelf\n"
              "  Saga\n"
              "    1\n"
              "      First Issue\n"
              "      Second Issue\n"
              "    2\n"
              "      Tenth Issue\n"
              "  Loose\n",
              DumpTree(Tree()));
    // Grouped comics still open from where they lie.
    QString chosen;
    QObject::connect(&Panel(), &LibraryViewContent::ComicChosen, [&](const QString& path) { chosen = path; });
    Tree()->setCurrentIndex(Find("Tenth Issue"));
    Action("action_OpenFile")->trigger();
    // The path still runs through Later, which the grouped tree no longer shows.
    EXPECT_EQ((shelf / "Later" / "Tenth Issue.cbz").string(), chosen.toStdString());

    // The grouping is kept for the next start.
    _panel.reset();
    // The panel is built anew by this very call, so a checked action can only come from what the
    // last one stored.
    EXPECT_TRUE(Action("action_GroupBySeries")->isChecked());
    WaitForScan();
    EXPECT_EQ("Shelf\n  Saga\n    1\n      First Issue\n      Second Issue\n    2\n      Tenth Issue\n  Loose\n",
              DumpTree(Tree()));

    Panel().findChild<QAction*>("action_GroupBySeries")->trigger();
    WaitForScan();
    // Back to the folders on the disk, with comics of a folder in the order of their file names
    // again.
    EXPECT_EQ("Shelf\n  Later\n    Tenth Issue\n  First Issue\n  Loose\n  Second Issue\n", DumpTree(Tree()));
    _panel.reset();
    EXPECT_FALSE(Action("action_GroupBySeries")->isChecked());

    // Once a start has stored the names and search texts, the next one reads them
    // instead of working them out: the same tree, and ComicInfo still found.
    const auto allStored = [&] {
        const auto comics = Velloran::LibraryIndex(QFile::encodeName(LibraryCheck::IndexFile()).toStdString())
                                .Comics(LibraryCheck::Key(QString::fromStdString(shelf.string())));
        // The size is checked as well, since all_of is true for an empty list and would pass
        // before anything is stored.
        return comics.size() == 4 && std::all_of(comics.begin(), comics.end(), [](const Velloran::IndexedComic& comic) {
                   return !comic.shown.empty() && !comic.searched.empty();
               });
    };
    ASSERT_TRUE(WaitUntil(allStored));
    WaitForScan();
    EXPECT_EQ("Shelf\n  Later\n    Tenth Issue\n  First Issue\n  Loose\n  Second Issue\n", DumpTree(Tree()));
    Search("vaughan");
    EXPECT_EQ("Shelf\n  First Issue\n  Second Issue\n  Tenth Issue\n", DumpTree(Tree()));
}

} // namespace
