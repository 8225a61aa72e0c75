// Against calibre's content server, started and stopped by tests/scripts/CatalogCalibre.sh,
// which passes its address; run alone, these tests are skipped.
#include "ComicTesting.h"
#include "DownloadCache.h"
#include "EventLoopWait.h"
#include "TempDir.h"
#include "catalogs/CatalogClient.h"
#include "catalogs/CatalogEntryModel.h"
#include "catalogs/CatalogPanel.h"
#include "DialogScript.h"
#include "reading/ComicViewWidget.h"
#include "reading/ReadingSession.h"
#include "window/MainWindow.h"

#include <QListView>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using Velloran::CatalogEntry;
using Velloran::CatalogFeed;

namespace {

// Drives one CatalogClient against the live server. A request returns a number at once and ends
// later in a signal; the connected lambdas file the result under that number, and Wait runs the
// event loop until it is there.
class CatalogCalibreTest : public ::testing::Test {
protected:
    void SetUp() override {
        _root = qEnvironmentVariable("TESSARINE_CALIBRE_OPDS");
        // GTEST_SKIP returns from SetUp and the test body is not run, so the client that stays
        // null here is never used.
        if (_root.isEmpty())
            GTEST_SKIP() << "no calibre server given (tests/scripts/CatalogCalibre.sh starts one)";
        CatalogClient::Options options;
        options.cacheFolder = QString::fromStdString(_cache.File("cache"));
        _client = std::make_unique<CatalogClient>(options);
        // Credentials are set only if a user is given, so the same tests serve a server with a
        // login and one without.
        if (qEnvironmentVariableIsSet("TESSARINE_CALIBRE_USER"))
            _client->SetCredentials(QUrl(_root), qEnvironmentVariable("TESSARINE_CALIBRE_USER"),
                                    qEnvironmentVariable("TESSARINE_CALIBRE_PASSWORD"));
        // The feed is copied out of the shared pointer, so the stored result does not depend on
        // the client. In all three lambdas _ended is set last: once Wait sees it, the result is in
        // place.
        QObject::connect(_client.get(), &CatalogClient::FeedReady,
                         [this](int r, const std::shared_ptr<const CatalogFeed>& feed) { _feeds[r] = *feed, _ended[r] = true; });
        QObject::connect(_client.get(), &CatalogClient::Downloaded,
                         [this](int r, const QString& path) { _paths[r] = path, _ended[r] = true; });
        QObject::connect(_client.get(), &CatalogClient::Failed,
                         [this](int r, const QString& message) { _messages[r] = message, _ended[r] = true; });
    }

    // operator[] adds a false entry for a request not heard of yet, so polling needs no check
    // beforehand. The message stays empty unless Failed came; the EXPECT prints it, and the return
    // value lets a test stop at once.
    bool Wait(int request) {
        const bool ended = TestSupport::ProcessEventsUntil([&] { return _ended[request]; }, 60000);
        EXPECT_EQ(_messages[request].toStdString(), "");
        return ended && _messages[request].isEmpty();
    }

    // A failed fetch gives an empty feed. The failure itself has already been recorded by Wait, so
    // callers need not report it again.
    CatalogFeed Fetch(const QUrl& address) {
        const int request = _client->FetchFeed(address);
        return Wait(request) ? _feeds[request] : CatalogFeed();
    }

    // The acquisition feed reached from the root through its "By Title" entry.
    CatalogFeed ByTitle() {
        const CatalogFeed root = Fetch(QUrl(_root));
        EXPECT_EQ(root.error, "");
        // Matches a part of the title, so the words around "Title" do not matter, but only among
        // navigation entries, because a book could have the word in its name.
        const auto byTitle = std::find_if(root.entries.begin(), root.entries.end(), [](const CatalogEntry& entry) {
            return entry.kind == CatalogEntry::Kind::Navigation && entry.title.find("Title") != std::string::npos;
        });
        if (byTitle == root.entries.end()) {
            ADD_FAILURE() << "the root feed has no By Title entry";
            return {};
        }
        // The href is used as it stands, so it must already have been made absolute when the feed
        // was parsed.
        return Fetch(QUrl(QString::fromStdString(byTitle->navigationHref)));
    }

    // Sorted, so the comparisons do not depend on the order in which the server lists the books.
    static std::vector<std::string> Titles(const CatalogFeed& feed) {
        std::vector<std::string> titles;
        for (const CatalogEntry& entry : feed.entries)
            titles.push_back(entry.title);
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    QString _root;
    TestSupport::TempDir _cache;
    std::unique_ptr<CatalogClient> _client;
    std::map<int, CatalogFeed> _feeds;
    std::map<int, QString> _paths;
    std::map<int, QString> _messages;
    std::map<int, bool> _ended;
};

TEST_F(CatalogCalibreTest, BrowsesSearchesDownloadsAndSavesAComic) {
    const CatalogFeed titles = ByTitle();
    EXPECT_EQ(Titles(titles), (std::vector<std::string>{"Other Story", "Saga One", "Saga Two"}));
    for (const CatalogEntry& entry : titles.entries) {
        EXPECT_EQ(entry.kind, CatalogEntry::Kind::Publication) << entry.title;
        EXPECT_NE(entry.ReadableAcquisition(), nullptr) << entry.title;
        EXPECT_NE(entry.thumbnailHref, "") << entry.title;
    }

    // The feed is passed along because the way to search comes with it, not from the server's
    // address.
    const int search = _client->Search(titles, "Saga");
    ASSERT_TRUE(Wait(search));
    EXPECT_EQ(Titles(_feeds[search]), (std::vector<std::string>{"Saga One", "Saga Two"}));

    // Either of the two found will do, as the checks below ask only for three pages. The reference
    // stays valid during the download because std::map does not move its entries.
    const CatalogEntry& comic = _feeds[search].entries.front();
    const int download = _client->Download(*comic.ReadableAcquisition());
    ASSERT_TRUE(Wait(download));
    const std::string path = _paths[download].toStdString();
    EXPECT_EQ(TestSupport::Open(path)->NumberOfPages(), 3);

    TestSupport::TempDir library;
    std::string error;
    const std::string saved = Velloran::DownloadCache::SaveInto(path, library.Path(), comic.title + ".cbz", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(saved, library.File(comic.title + ".cbz"));
    EXPECT_EQ(TestSupport::Open(saved)->NumberOfPages(), 3);
}

// The same server through the window: the catalog browsed in the panel, a comic
// opened from it into a tab.
TEST(CatalogCalibreWindow, BrowsesInThePanelAndOpensAComicInATab) {
    const QString root = qEnvironmentVariable("TESSARINE_CALIBRE_OPDS");
    if (root.isEmpty())
        GTEST_SKIP() << "no calibre server given (tests/scripts/CatalogCalibre.sh starts one)";
    // The answers are given in the order they are needed, user name before password, and ahead of
    // Browse, since the questions come up while the event loop runs inside a wait.
    DialogScript dialogs;
    if (qEnvironmentVariableIsSet("TESSARINE_CALIBRE_USER")) {
        dialogs.AnswerText(true, qEnvironmentVariable("TESSARINE_CALIBRE_USER"));
        dialogs.AnswerText(true, qEnvironmentVariable("TESSARINE_CALIBRE_PASSWORD"));
    }
    MainWindow window;
    auto* panel = window.findChild<CatalogPanel*>();
    ASSERT_NE(panel, nullptr);
    // Browse and an activated row only start the work, so this wait has to follow each of them
    // before the model is read.
    const auto settled = [&] { return TestSupport::ProcessEventsUntil([&] { return !panel->IsBusy(); }, 60000); };
    // Gives the first row whose text contains the words, or -1, which ASSERT_GE turns into a
    // failure that prints the panel's message.
    const auto rowOf = [&](const QString& text) {
        for (int row = 0; row < panel->Model()->rowCount(); ++row)
            if (panel->Model()->index(row).data().toString().contains(text))
                return row;
        return -1;
    };
    panel->Browse(QUrl(root));
    ASSERT_TRUE(settled());
    const int byTitle = rowOf("Title");
    ASSERT_GE(byTitle, 0) << panel->Message().toStdString();
    // Emits the list's own signal instead of sending a click, so the row need not be visible.
    emit panel->List()->activated(panel->Model()->index(byTitle));
    ASSERT_TRUE(settled());
    const int saga = rowOf("Saga One");
    ASSERT_GE(saga, 0) << panel->Message().toStdString();
    emit panel->List()->activated(panel->Model()->index(saga));
    // Waits for the comic's tab rather than for an idle panel, because the tab is the last thing
    // to appear.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return window.SelectedComicWidget() != nullptr; }, 60000))
        << panel->Message().toStdString();
    EXPECT_EQ(window.SelectedComicWidget()->Session().NumberOfPages(), 3);
}

} // namespace
