// Catalogs in the main window: browsing feeds in the panel, opening entries as tabs
// (downloaded or streamed), saving to a library and addresses given to the program.
#include "DialogScript.h"
#include "EventLoopWait.h"
#include "LoopbackHttpServer.h"
#include "MainWindowTesting.h"
#include "TempDir.h"
#include "TestImages.h"
#include "catalogs/CatalogEntryModel.h"
#include "catalogs/CatalogPanel.h"
#include "common/DesktopSettings.h"
#include "window/RecentComicMenu.h"

#include <QBuffer>
#include <QComboBox>
#include <QDockWidget>
#include <QToolButton>
#include <QDir>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <gtest/gtest.h>

using TestSupport::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

QByteArray Feed(const QByteArray& body, const QByteArray& title = "Shelf") {
    return "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
           "xmlns:pse=\"http://vaemendis.net/opds-pse/ns\"><title>" + title + "</title>" + body + "</feed>";
}

QByteArray ComicEntry(int number, const QByteArray& extra = {}) {
    const QByteArray n = QByteArray::number(number);
    return "<entry><title>Issue " + n + "</title><author><name>Writer " + n + "</name></author>"
           "<link rel=\"http://opds-spec.org/image/thumbnail\" href=\"/cover/" + n + ".png\" type=\"image/png\"/>"
           "<link rel=\"http://opds-spec.org/acquisition\" href=\"/get/" + n + ".cbz\" type=\"application/vnd.comicbook+zip\"/>" +
           extra + "</entry>";
}

// Covers and streamed pages: /cover/N.png, and /stream/N/P?width=W a page of that width.
Response Pictures(const QString& path) {
    if (path.startsWith("/cover/"))
        return {200, "image/png", TestSupport::MakeImageBytes(60, 90, Qt::darkCyan)};
    static const QRegularExpression page(QStringLiteral("^/stream/\\d+/(\\d+)\\?width=(\\d+)$"));
    const QRegularExpressionMatch match = page.match(path);
    if (match.hasMatch())
        return {200, "image/png", TestSupport::MakeImageBytes(match.captured(2).toInt(), match.captured(2).toInt() * 3 / 2, QColor(match.captured(1).toInt() % 256, 40, 90))};
    return {404, "text/plain", "not here"};
}

class CatalogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        _server.SetFallback(Pictures);
        _window = std::make_unique<MainWindow>();
        _window->show();
        _panel = _window->findChild<CatalogPanel*>();
        ASSERT_NE(_panel, nullptr);
        ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !_panel->IsBusy(); }));
    }

    QString Url(const QString& path) const { return _server.Url(path).toString(); }
    bool Settled() { return TestSupport::ProcessEventsUntil([&] { return !_panel->IsBusy(); }, 20000); }
    int Rows() const { return _panel->Model()->rowCount(); }
    QString RowText(int row) const { return _panel->Model()->index(row).data().toString(); }
    int TabCount() const { return MainWindowTesting::Tabs(*_window)->count(); }
    ComicViewWidget* Selected() const { return _window->SelectedComicWidget(); }
    void Activate(int row) { emit _panel->List()->activated(_panel->Model()->index(row)); }

    // A feed of one comic, served in pieces of `chunk` bytes every `milliseconds`.
    Response ServeOneSlowComic(int chunk, int milliseconds) {
        Response slow{200, "application/vnd.comicbook+zip", ComicBytes(3)};
        slow.chunkBytes = chunk;
        slow.chunkMilliseconds = milliseconds;
        _server.Serve("/get/1.cbz", slow);
        _server.Serve("/opds", {200, "application/atom+xml", Feed(ComicEntry(1))});
        _panel->Browse(QUrl(Url("/opds")));
        EXPECT_TRUE(Settled());
        return slow;
    }

    QByteArray ComicBytes(int pages) {
        const std::string path = MainWindowTesting::MakeComic(_sources, "source.cbz", pages);
        return QByteArray::fromStdString(TestSupport::ReadFileBytes(path));
    }

    TestSupport::TempDir _sources;
    LoopbackHttpServer _server;
    std::unique_ptr<MainWindow> _window;
    CatalogPanel* _panel = nullptr;
};

TEST_F(CatalogWindowTest, FeedsAreBrowsedWithTheirNextPagesCoversFacetsAndTheWayBack) {
    _server.Serve("/opds", {200, "application/atom+xml",
                            Feed("<entry><title>All comics</title><link rel=\"subsection\" href=\"/opds/all\" "
                                 "type=\"application/atom+xml;profile=opds-catalog\"/></entry>",
                                 "Home")});
    QByteArray first = "<link rel=\"next\" href=\"/opds/all?page=2\" type=\"application/atom+xml\"/>"
                       "<link rel=\"http://opds-spec.org/facet\" href=\"/opds/all?sort=new\" title=\"Newest\" "
                       "opds:facetGroup=\"Sort\" xmlns:opds=\"http://opds-spec.org/2010/catalog\"/>";
    QByteArray second;
    for (int i = 1; i <= 40; ++i)
        first += ComicEntry(i);
    for (int i = 41; i <= 80; ++i)
        second += ComicEntry(i);
    _server.Serve("/opds/all", {200, "application/atom+xml", Feed(first, "All")});
    _server.Serve("/opds/all?page=2", {200, "application/atom+xml", Feed(second, "All")});
    _server.Serve("/opds/all?sort=new", {200, "application/atom+xml", Feed(ComicEntry(80), "Newest")});

    _panel->Browse(QUrl(Url("/opds")));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(RowText(0), "All comics");
    Activate(0);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Rows(), 40);
    EXPECT_EQ(RowText(0), "Issue 1\nWriter 1");
    EXPECT_EQ(_panel->findChild<QLabel*>("catalogTitle")->text(), "All");
    EXPECT_EQ(_panel->Message(), "");

    // The next page comes when the list reaches its end.
    _panel->window()->findChild<QDockWidget*>("Catalogs")->raise();
    QListView* list = _panel->List();
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] {
        list->scrollToBottom();
        return Rows() == 80;
    }));
    EXPECT_EQ(RowText(79), "Issue 80\nWriter 80");
    EXPECT_EQ(_server.Requests().count("/opds/all?page=2"), 1);

    // Covers are fetched as rows are shown, not for the whole feed.
    const QModelIndex row = _panel->Model()->index(79);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !row.data(Qt::DecorationRole).value<QPixmap>().isNull(); }));
    EXPECT_EQ(row.data(Qt::DecorationRole).value<QPixmap>().height(), 90);
    EXPECT_LT(_server.Requests().filter("/cover/").size(), 80);

    auto* facets = _panel->findChild<QComboBox*>("catalogFacets");
    ASSERT_EQ(facets->count(), 1);
    EXPECT_EQ(facets->itemText(0), "Sort: Newest");
    emit facets->activated(0);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(RowText(0), "Issue 80\nWriter 80");

    _panel->findChild<QToolButton*>("catalogBack")->click();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Rows(), 40);
}

TEST_F(CatalogWindowTest, AFeedDamagedHalfwayShowsItsEntriesAndOneMessage) {
    QByteArray broken = Feed(ComicEntry(1) + ComicEntry(2));
    broken.chop(int(qstrlen("</feed>")));
    _server.Serve("/broken", {200, "application/atom+xml", broken + "<entry><title>Cut"});
    _server.Serve("/down", {503, "text/html", "<html>down</html>"});
    _panel->Browse(QUrl(Url("/broken")));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Rows(), 2);
    EXPECT_NE(_panel->Message(), "");
    _panel->Browse(QUrl(Url("/down")));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(_panel->Message().contains("503")) << _panel->Message().toStdString();
}

TEST_F(CatalogWindowTest, AnEntryIsDownloadedIntoATabKeyedByItsAddressAndSavedToALibraryBesideWhatIsThere) {
    const Response slow = ServeOneSlowComic(2048, 5);
    const int before = TabCount();
    Activate(0);
    auto* progress = _window->findChild<QProgressDialog*>("catalogDownload");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return TabCount() == before + 1; }, 20000));
    EXPECT_FALSE(progress->isVisible());
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->Path(), Url("/get/1.cbz").toStdString());
    EXPECT_EQ(Selected()->Session().NumberOfPages(), 3);
    EXPECT_EQ(MainWindowTesting::Tabs(*_window)->tabText(MainWindowTesting::Tabs(*_window)->currentIndex()), "Issue 1");
    EXPECT_EQ(_window->findChild<RecentComicMenu*>()->RecentComics().value(0), Url("/get/1.cbz"));

    // Saved twice: the second copy goes beside the first, never over it.
    TestSupport::TempDir library;
    TestSupport::WriteFileBytes(library.File("Issue 1.cbz"), "the collector's own copy");
    _panel->List()->setCurrentIndex(_panel->Model()->index(0));
    DialogScript dialogs;
    dialogs.AnswerDirectory(QString::fromStdString(library.Path()));
    _panel->SaveSelected();
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _panel->Message().startsWith("Saved as"); }));
    EXPECT_TRUE(_panel->Message().contains("Issue 1 (2).cbz")) << _panel->Message().toStdString();
    EXPECT_EQ(TestSupport::ReadFileBytes(library.File("Issue 1.cbz")), "the collector's own copy");
    EXPECT_EQ(QByteArray::fromStdString(TestSupport::ReadFileBytes(library.File("Issue 1 (2).cbz"))), slow.body);
    EXPECT_EQ(_server.Requests().count("/get/1.cbz"), 1) << "the second use comes from the cache";
}

TEST_F(CatalogWindowTest, ACanceledDownloadLeavesNoTabAndNothingInTheCache) {
    ServeOneSlowComic(256, 50);
    const QDir cache(CatalogClient::DefaultCacheFolder());
    const QStringList cached = cache.entryList(QDir::Files);
    const int before = TabCount();
    Activate(0);
    auto* progress = _window->findChild<QProgressDialog*>("catalogDownload");
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _server.Requests().contains("/get/1.cbz"); }));
    progress->findChild<QPushButton*>()->click();
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _panel->Message() == "Download canceled."; }));
    EXPECT_EQ(TabCount(), before);
    EXPECT_EQ(cache.entryList(QDir::Files), cached);
}

TEST_F(CatalogWindowTest, AStreamedComicOpensAtOnceAndFetchesItsFirstPageAtTheShownWidth) {
    _server.Serve("/opds", {200, "application/atom+xml",
                            Feed(ComicEntry(7, "<link rel=\"http://vaemendis.net/opds-pse/stream\" "
                                               "type=\"image/jpeg\" pse:count=\"120\" "
                                               "href=\"/stream/7/{pageNumber}?width={maxWidth}\"/>"))});
    _panel->Browse(QUrl(Url("/opds")));
    ASSERT_TRUE(Settled());
    const int before = TabCount();
    Activate(0);
    // No download: the tab is there at once.
    ASSERT_EQ(TabCount(), before + 1);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->Path(), Url("/get/7.cbz").toStdString());
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return Selected()->Session().NumberOfPages() == 120; }));
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !_server.Requests().filter("/stream/7/0?").isEmpty(); }));
    EXPECT_EQ(_server.Requests().filter("/get/").size(), 0);
    // Read-ahead asks for the next pages, not for all 120.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !_server.Requests().filter("/stream/7/1?").isEmpty(); }));
    EXPECT_LT(_server.Requests().filter("/stream/7/").size(), 20);
    if (auto* view = Selected()->findChild<ComicView*>())
        TestSupport::WaitSettled(*view);
}

TEST_F(CatalogWindowTest, AddressesGivenToTheProgramOpenAComicInATabOrACatalogInThePanel) {
    _server.Serve("/files/Saga%201.cbz", {200, "application/zip", ComicBytes(2)});
    _server.Serve("/opds", {200, "application/atom+xml", Feed(ComicEntry(1) + ComicEntry(2))});
    const int before = TabCount();
    MainWindowTesting::Launch(*_window, Url("/files/Saga%201.cbz").toStdString());
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return TabCount() == before + 1; }, 20000));
    EXPECT_EQ(Selected()->Session().NumberOfPages(), 2);
    EXPECT_EQ(MainWindowTesting::Tabs(*_window)->tabText(MainWindowTesting::Tabs(*_window)->currentIndex()), "Saga 1");

    MainWindowTesting::Launch(*_window, Url("/opds").toStdString());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(TabCount(), before + 1);

    // Addresses with no telling extension: the server's type or file name says "comic".
    Response named(200, "application/octet-stream", ComicBytes(4));
    named.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"Saga 4.cbz\"")));
    _server.Serve("/download?id=4", named);
    _server.Serve("/get/3", {200, "application/vnd.comicbook+zip", ComicBytes(3)});
    const struct {
        const char* address;
        int pages;
        const char* title;
    } unnamed[] = {{"/get/3", 3, "3"}, {"/download?id=4", 4, "Saga 4"}};
    for (const auto& comic : unnamed) {
        SCOPED_TRACE(comic.address);
        const int tabs = TabCount();
        MainWindowTesting::Launch(*_window, Url(comic.address).toStdString());
        ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return TabCount() == tabs + 1; }, 20000));
        EXPECT_EQ(Selected()->Session().NumberOfPages(), comic.pages);
        EXPECT_EQ(MainWindowTesting::Tabs(*_window)->tabText(MainWindowTesting::Tabs(*_window)->currentIndex()),
                  comic.title);
        EXPECT_EQ(Rows(), 2) << "the catalog shown stays";
    }
}

TEST_F(CatalogWindowTest, CatalogsAreAddedToTheSettingsFileWithoutTheirPasswords) {
    DialogScript dialogs;
    dialogs.AnswerText(true, "Home server");
    dialogs.AnswerText(true, "http://reader:secret@127.0.0.1:9/opds");
    _panel->AddCatalog();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(_panel->Catalogs().size(), 1u);
    EXPECT_EQ(_panel->Catalogs()[0].address, "http://127.0.0.1:9/opds");
    QFile file(DesktopSettings::ConfigurationFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("Home server"));
    EXPECT_FALSE(saved.contains("secret"));

    // Another window finds it, and a name taken is refused with a reason.
    _window.reset();
    _window = std::make_unique<MainWindow>();
    _panel = _window->findChild<CatalogPanel*>();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(_panel->Catalogs().size(), 1u);
    dialogs.AnswerText(true, "home SERVER");
    dialogs.AnswerText(true, "http://127.0.0.1:10/opds");
    _panel->AddCatalog();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(_panel->Catalogs().size(), 1u);
    EXPECT_TRUE(_panel->Message().contains("already a catalog")) << _panel->Message().toStdString();
    _panel->findChild<QComboBox*>("catalogBox")->setCurrentIndex(0);
    _panel->RemoveCatalog();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(_panel->Catalogs().empty());
}

TEST_F(CatalogWindowTest, ALongFeedFetchesTheCoversOfTheRowsShownOnly) {
    QByteArray entries;
    for (int i = 0; i < 3000; ++i)
        entries += ComicEntry(i);
    _server.Serve("/long", {200, "application/atom+xml", Feed(entries)});
    _window->findChild<QDockWidget*>("Catalogs")->raise();
    _panel->Browse(QUrl(Url("/long")));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Rows(), 3000);
    // The first covers are held until the list has moved, so the rows passed on the way
    // ask for theirs while every fetch is taken by them, however slowly the list moves.
    auto scrolling = std::make_shared<bool>(true);
    _server.SetFallback([scrolling](const QString& path) {
        Response cover = Pictures(path);
        if (path.section('/', 2).section('.', 0, 0).toInt() < 100)
            cover.holdWhile = [scrolling] { return *scrolling; };
        return cover;
    });
    // The first rows' covers are on their way before the list moves.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _server.Requests().contains("/cover/0.png"); }));
    for (int row = 100; row <= 1500; row += 100) {
        _panel->List()->scrollTo(_panel->Model()->index(row), QAbstractItemView::PositionAtTop);
        // Painted at each step, as a list dragged on the screen is.
        _panel->List()->viewport()->repaint();
        TestSupport::ProcessEventsUntil([] { return false; }, 5);
    }
    // The list has told the covers which rows it shows now.
    auto* shownRows = _panel->findChild<QTimer*>("shownRowsTimer");
    ASSERT_NE(shownRows, nullptr);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !shownRows->isActive(); }));
    *scrolling = false;
    const QModelIndex middle = _panel->Model()->index(1500);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !middle.data(Qt::DecorationRole).value<QPixmap>().isNull(); }, 20000));
    // What was still wanted is fetched by now.
    TestSupport::ProcessEventsUntil([] { return false; }, 2000);
    // The top rows and those around the middle; none of the rows scrolled over, nor the
    // last row, which the view measures every row by.
    const QStringList covers = _server.Requests().filter("/cover/");
    EXPECT_LT(covers.size(), 120) << covers.join(' ').toStdString();
    for (const QString& cover : covers) {
        const int number = cover.section('/', 2).section('.', 0, 0).toInt();
        EXPECT_TRUE(number < 100 || (number >= 1400 && number < 1600)) << cover.toStdString();
    }
}

TEST_F(CatalogWindowTest, TheCatalogsSwitchFollowsItsDockAcrossARestartAndNotTheTabInFront) {
    auto* dock = _window->findChild<QDockWidget*>("Catalogs");
    QAction* action = MainWindowTesting::Action(*_window, "action_Catalogs");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    // Behind the Libraries tab the dock is still open.
    _window->findChild<QDockWidget*>("Libraries")->raise();
    EXPECT_TRUE(action->isChecked());
    dock->close();
    EXPECT_FALSE(action->isChecked());
    _window->close();

    _window = std::make_unique<MainWindow>();
    _window->show();
    _panel = _window->findChild<CatalogPanel*>();
    dock = _window->findChild<QDockWidget*>("Catalogs");
    action = MainWindowTesting::Action(*_window, "action_Catalogs");
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(action->isChecked());
    // Shown again, it comes to the front.
    action->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(action->isChecked());
}

} // namespace
