// Sessions that come back: the comics open when the program is quit reopen, in their
// tabs and at their pages, at the next start that names no file.
#include "DownloadCache.h"
#include "LoopbackHttpServer.h"
#include "MainWindowTesting.h"
#include "SettingsStore.h"
#include "catalogs/CatalogClient.h"
#include "catalogs/CatalogEntryModel.h"
#include "catalogs/CatalogPanel.h"
#include "window/OpenComicsSession.h"
#include "window/Options.h"

#include <QCheckBox>
#include <QListView>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

using namespace MainWindowTesting;
using TestSupport::ProcessEventsUntil;

namespace {

// Closes a window with comics open, starts another and checks which tabs, pages and selection come
// back. StartWithNoFile plays the part of the program's start: it asks OpenComicsSession to reopen
// what was stored and runs the event loop until nothing is left to open. Local comics come from a
// temporary folder, catalog comics from a small HTTP server in the same process whose request log
// tells cached, downloaded and streamed ones apart. The stored settings are shared between tests,
// so SetUp clears the session and a test that changes the option puts it back.
class OpenComicsSessionTest : public ::testing::Test {
protected:
    // Without this, comics stored by an earlier test would reopen here, and their files went away
    // with that test's temporary folder.
    void SetUp() override { TestSupport::SettingsStore()->remove("Session"); }

    // What main does when no file is named: reopen, then wait for the tabs to settle.
    static void StartWithNoFile(MainWindow& window) {
        // The callback lets the reopening code ask whether the window is still busy, without being
        // tied to this wait. Reopen may return before the comics have opened, hence the loop that
        // follows.
        OpenComicsSession::Reopen(window, window.Settings(), [&window] { return window.IsOpeningComics(); });
        ASSERT_TRUE(ProcessEventsUntil([&] { return !window.IsOpeningComics(); }));
    }

    static std::string TabPath(MainWindow& window, int index) {
        auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(index));
        return comic ? comic->Path() : std::string("<home>");
    }

    // Gives -1 for a tab that holds no comic, a value no real page has, so a wait on a page number
    // cannot succeed by accident on the home tab.
    static int PageOf(MainWindow& window, int index) {
        bool second = false;
        auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(index));
        return comic ? comic->CurrentPage(second) : -1;
    }

    // Quits through the toolbar's quit button, as a user would.
    static void Quit(MainWindow& window) {
        QToolBar* toolBar = window.findChild<QToolBar*>("mainToolBar");
        // Takes the button the toolbar made for the action and clicks that, so the whole route
        // from button to closed window is covered, not just the action.
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(Action(window, "action_Close")));
        ASSERT_NE(button, nullptr);
        // The ampersand only marks the shortcut letter, so it is removed before comparing.
        EXPECT_EQ("Quit", button->text().remove('&'));
        button->click();
        EXPECT_FALSE(window.isVisible());
    }

    TestSupport::TempDir _folder;
};

TEST_F(OpenComicsSessionTest, QuittingWithTwoComicsOpenBringsBothBackAtTheirPagesWithTheSelectedTab) {
    const std::string first = MakeComic(_folder, "First.cbz", 6);
    const std::string second = MakeComic(_folder, "Second.cbz", 5);
    {
        MainWindow window;
        window.show();
        Launch(window, first);
        Launch(window, second);
        ASSERT_EQ(3, Tabs(window)->count());
        // Each comic is turned while its tab is shown, as a reader does.
        for (const auto& [tab, page] : {std::pair{2, 2}, std::pair{1, 4}}) {
            // The pairs are tab and page: tab 2 goes to page 2, then tab 1 to page 4. Ending on
            // tab 1 matters, because the last comic launched was tab 2; a session that merely
            // selected the last one opened would fail.
            Tabs(window)->setCurrentIndex(tab);
            // Six and five pages leave room for the zero-based pages 4 and 2, and the two differ,
            // so swapped pages would be noticed.
            window.SelectedComicWidget()->Session().SetPage(page);
            ASSERT_TRUE(TestSupport::WaitSettled(*window.SelectedComicWidget()->findChild<ComicView*>()));
        }
        Quit(window);
    }

    MainWindow window;
    window.show();
    StartWithNoFile(window);
    ASSERT_EQ(3, Tabs(window)->count());
    EXPECT_EQ("<home>", TabPath(window, 0));
    EXPECT_EQ(first, TabPath(window, 1));
    EXPECT_EQ(second, TabPath(window, 2));
    // The selection is waited for, not read at once, since it may settle after the last comic has
    // opened.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Tabs(window)->currentIndex() == 1; }));
    // A tab's page is known once its view has the comic's listing.
    EXPECT_TRUE(ProcessEventsUntil([&] { return PageOf(window, 1) == 4 && PageOf(window, 2) == 2; }))
        << PageOf(window, 1) << " " << PageOf(window, 2);
}

TEST_F(OpenComicsSessionTest, GoneFilesAreSkippedQuietlyAndTheHomeTabStaysSelectedWhenItWas) {
    const std::string kept = MakeComic(_folder, "Kept.cbz", 3);
    const std::string gone = MakeComic(_folder, "Gone.cbz", 3);
    {
        MainWindow window;
        Launch(window, gone);
        Launch(window, kept);
        // Home is selected although a comic was opened last, so the session has to store that no
        // comic was in front.
        Tabs(window)->setCurrentIndex(0);
        window.close();
    }
    std::filesystem::remove(gone);

    // No dialog is scripted: a message box about the gone file would fail the test.
    MainWindow window;
    StartWithNoFile(window);
    // Gone.cbz had tab 1 and Kept.cbz tab 2. With the first skipped, the kept comic closes the gap
    // and sits at index 1.
    ASSERT_EQ(2, Tabs(window)->count());
    EXPECT_EQ(kept, TabPath(window, 1));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Tabs(window)->currentIndex() == 0; }));
}

TEST_F(OpenComicsSessionTest, TheOptionIsOnByDefaultAndOffOpensNothing) {
    const std::string comic = MakeComic(_folder, "Comic.cbz", 3);
    {
        MainWindow window;
        Launch(window, comic);
        window.close();
    }
    {
        ReaderSettings settings;
        Options options(settings);
        auto* reopen = options.findChild<QCheckBox*>("checkBoxReopenComics");
        ASSERT_NE(reopen, nullptr);
        EXPECT_EQ("Reopen comics at start", reopen->text());
        EXPECT_TRUE(reopen->isChecked());
        reopen->setChecked(false);
        // The unticked box takes effect on accept; the new ReaderSettings created below then reads
        // false, so the choice has reached the shared store.
        options.accept();
    }
    EXPECT_FALSE(ReaderSettings().ReopenComicsAtStart());

    MainWindow window;
    StartWithNoFile(window);
    EXPECT_EQ(1, Tabs(window)->count());
    // SetUp clears the session but not this option, so leaving it off would stop later tests in
    // this process from reopening anything.
    window.Settings().SetReopenComicsAtStart(true);
}

TEST_F(OpenComicsSessionTest, CatalogComicsComeBackFromTheCacheAgainFromTheServerOrStreamedAndGoneOnesAreSkipped) {
    using Response = TestSupport::LoopbackHttpServer::Response;
    TestSupport::LoopbackHttpServer server;
    // Writes a comic to disk and hands back its bytes for the server. The page counts 2, 3 and 4
    // make the three downloads differ.
    const auto comicBytes = [&](const std::string& name, int pages) {
        return QByteArray::fromStdString(TestSupport::ReadFileBytes(MakeComic(_folder, name, pages)));
    };
    // One number gives both the title and the address: entry 1 is “Issue 1” at /get/1. The extra
    // text goes inside the entry, which is how issue 7 gets its second link, for streaming.
    const auto entry = [](int number, const QByteArray& extra = {}) -> QByteArray {
        const QByteArray n = QByteArray::number(number);
        return "<entry><title>Issue " + n + "</title><link rel=\"http://opds-spec.org/acquisition\" href=\"/get/" + n +
               "\" type=\"application/vnd.comicbook+zip\"/>" + extra + "</entry>";
    };
    // Addresses without an extension, as servers often give: the kind comes from the feed.
    server.Serve("/get/1", {200, "application/zip", comicBytes("one.cbz", 2)});
    server.Serve("/get/2", {200, "application/zip", comicBytes("two.cbz", 3)});
    server.Serve("/get/3", {200, "application/zip", comicBytes("three.cbz", 4)});
    // Answers whatever was not served by name: any page of issue 7 gets an image, the rest a 404.
    // As /get/7 is not served, downloading issue 7 instead of streaming it would fail.
    server.SetFallback([](const QString& path) -> Response {
        if (path.startsWith("/stream/7/"))
            return {200, "image/png", TestSupport::MakeImageBytes(60, 90, Qt::darkCyan)};
        return {404, "text/plain", "not here"};
    });
    server.Serve("/opds", {200, "application/atom+xml",
                           "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
                           "xmlns:pse=\"http://vaemendis.net/opds-pse/ns\"><title>Shelf</title>" +
                               entry(1) + entry(2) + entry(3) +
                               entry(7, "<link rel=\"http://vaemendis.net/opds-pse/stream\" type=\"image/png\" "
                                        "pse:count=\"30\" href=\"/stream/7/{pageNumber}?width={maxWidth}\"/>") +
                               "</feed>"});
    const auto address = [&](const char* path) { return server.Url(path).toString().toStdString(); };
    {
        MainWindow window;
        window.show();
        auto* panel = window.findChild<CatalogPanel*>();
        // The panel may be busy from the start, so it is left to finish before it is sent to
        // another address.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !panel->IsBusy(); }));
        panel->Browse(server.Url("/opds"));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !panel->IsBusy() && panel->Model()->rowCount() == 4; }));
        // One at a time: a new download replaces the one running.
        for (int row = 0; row < 4; ++row) {
            // The count is taken before each activation, so the wait ends when this row's comic
            // has its own tab.
            const int before = Tabs(window)->count();
            emit panel->List()->activated(panel->Model()->index(row));
            ASSERT_TRUE(ProcessEventsUntil([&] { return Tabs(window)->count() == before + 1; }, 20000)) << row;
        }
        // Tab 1 is issue 1, the first opened. It is selected again so that the check at the end
        // differs from the last tab.
        Tabs(window)->setCurrentIndex(1);
        window.close();
    }
    // The starting point for the counts below: one download of issue 1 so far, which must not grow
    // after the restart.
    ASSERT_EQ(server.Requests().count("/get/1"), 1);
    // Issue 2 is gone from the server and the cache; issue 3 only from the cache.
    const Velloran::DownloadCache cache(CatalogClient::DefaultCacheFolder().toStdString(), 1 << 30);
    // remove gives false when there was no file, so the assertion also proves that the first run
    // had cached both comics under these addresses.
    for (const char* path : {"/get/2", "/get/3"})
        ASSERT_TRUE(std::filesystem::remove(cache.PathFor(address(path), Velloran::ComicMediaKind::Cbz))) << path;
    server.Serve("/get/2", {404, "text/plain", "gone"});
    // The first run has already streamed pages, so only growth beyond this number shows that issue
    // 7 is being streamed again.
    const qsizetype streamedBefore = server.Requests().filter("/stream/7/").size();

    // No dialog is scripted: a message box about the gone comic would fail the test.
    MainWindow window;
    window.show();
    StartWithNoFile(window);
    std::set<std::string> reopened;
    // Starts at 1 to pass over the home tab. The set compares which comics came back, not their
    // order.
    for (int i = 1; i < Tabs(window)->count(); ++i)
        reopened.insert(TabPath(window, i));
    EXPECT_EQ(reopened, (std::set<std::string>{address("/get/1"), address("/get/3"), address("/get/7")}));
    EXPECT_EQ(server.Requests().count("/get/1"), 1) << "taken from the cache";
    // One request from the first run and one from this start, because the cached copy was removed
    // in between.
    EXPECT_EQ(server.Requests().count("/get/3"), 2) << "fetched again";
    EXPECT_EQ(server.Requests().count("/get/7"), 0) << "streamed, not downloaded";
    EXPECT_GT(server.Requests().filter("/stream/7/").size(), streamedBefore);
    // The comic that answers 404 has to be skipped in the panel too: no error text may be left
    // there.
    EXPECT_EQ(window.findChild<CatalogPanel*>()->Message(), "");
    for (int i = 1; i < Tabs(window)->count(); ++i) {
        if (TabPath(window, i) == address("/get/7")) {
            EXPECT_EQ(Tabs(window)->tabText(i), "Issue 7");
            auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(i));
            // The count of 30 comes from the feed's streaming link; the session has it without 30
            // pages having been downloaded as a file.
            EXPECT_TRUE(ProcessEventsUntil([&] { return comic->Session().NumberOfPages() == 30; }));
        }
    }
    EXPECT_TRUE(ProcessEventsUntil([&] { return TabPath(window, Tabs(window)->currentIndex()) == address("/get/1"); }));
    // Lets views that are still loading finish before the window and, after it, the server are
    // destroyed at the end of the test.
    for (auto* view : window.findChildren<ComicView*>())
        TestSupport::WaitSettled(*view);
}

} // namespace
