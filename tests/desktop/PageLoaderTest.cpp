#include "reading/PageLoader.h"

#include "document/ComicDocument.h"

#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace TestSupport;

namespace {

class PageLoaderTest : public ::testing::Test {
protected:
    std::string WriteComic(int pages, int width = 100, int height = 100) {
        std::vector<ColorPage> list;
        for (int i = 0; i < pages; ++i)
            list.push_back({"page" + std::to_string(10 + i) + ".png", width, height, QColor(10 * i, 0, 0)});
        const std::string path = _dir.File("comic" + std::to_string(_comics++) + ".cbz");
        WriteColorComic(path, list);
        return path;
    }

    static std::unique_ptr<PageLoader> OpenLoader(const std::string& path) {
        auto loader = std::make_unique<PageLoader>();
        loader->Open(path, Velloran::PageOrderNatural);
        EXPECT_TRUE(ProcessEventsUntil([&] { return loader->OpenStatus() != PageLoader::Status::Opening; }));
        return loader;
    }

    static bool Idle(PageLoader& loader) {
        return ProcessEventsUntil([&] { return loader.PendingCount() == 0; });
    }

    TempDir _dir;
    int _comics = 0;
};

TEST_F(PageLoaderTest, DecodesToTheRequestedBoxAndKnowsThePageShape) {
    const std::string path = _dir.File("sizes.cbz");
    WriteZip(path, {{"a.png", ToStdString(MakeImageBytes(400, 800, Qt::red))},
                    {"b.png", ToStdString(MakeImageBytes(60, 80, Qt::green))},
                    {"c.png", ToStdString(MakeImageBytes(300, 200, Qt::blue))}});
    auto loader = OpenLoader(path);
    ASSERT_EQ(loader->OpenStatus(), PageLoader::Status::Open);
    ASSERT_EQ(loader->PageCount(), 3);
    EXPECT_EQ(loader->Shape(0), Velloran::PageShape::Unknown);
    loader->SetPosition(0, 2, QSize(100, 100), 0, 0);
    for (int page : {0, 1, 2})
        loader->Request(page, QSize(100, 100), true);
    ASSERT_TRUE(Idle(*loader));

    const struct {
        int page;
        QSize decoded, full;
        Velloran::PageShape shape;
    } cases[] = {
        {0, {50, 100}, {400, 800}, Velloran::PageShape::Tall},
        {1, {60, 80}, {60, 80}, Velloran::PageShape::Tall}, // never enlarged
        {2, {100, 66}, {300, 200}, Velloran::PageShape::Wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const LoadedPage* page = loader->Find(c.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->image.size(), c.decoded);
        EXPECT_EQ(page->fullSize, c.full);
        EXPECT_EQ(loader->Shape(c.page), c.shape);
        EXPECT_TRUE(loader->Satisfies(c.page, QSize(100, 100)));
    }
    // Zooming in asks for a sharper copy, which replaces the small one.
    EXPECT_FALSE(loader->Satisfies(0, QSize(200, 400)));
    loader->Request(0, QSize(200, 400), true);
    ASSERT_TRUE(Idle(*loader));
    EXPECT_EQ(loader->Find(0)->image.size(), QSize(200, 400));

    QImage full;
    QObject::connect(loader.get(), &PageLoader::FullPageReady, [&](int, QImage image) { full = image; });
    loader->RequestFullPage(0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !full.isNull(); }));
    EXPECT_EQ(full.size(), QSize(400, 800));
}

// A launch decodes the opening page while the window is built; the loader starts with
// it, reads nothing for it while it is sharp enough and a sharper copy when it is not.
TEST_F(PageLoaderTest, AnEarlyPageIsCachedBeforeAnythingIsAsked) {
    const std::string path = WriteComic(3, 200, 400);
    const auto document = ComicDocument::Open(path, Velloran::PageOrderNatural);
    const LoadedPage early = PageLoader::ReadQuickly(*document, 1, QSize(100, 100));
    ASSERT_FALSE(early.image.isNull());
    EXPECT_EQ(early.fullSize, QSize(200, 400));

    PageLoader loader;
    loader.Open(document, {1, early});
    ASSERT_EQ(loader.OpenStatus(), PageLoader::Status::Open);
    const LoadedPage* cached = loader.Find(1);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->image.cacheKey(), early.image.cacheKey());
    EXPECT_EQ(loader.CachedBytes(), early.image.sizeInBytes());
    loader.Request(1, QSize(90, 90), true);
    EXPECT_EQ(loader.PendingCount(), 0);
    loader.Request(1, QSize(200, 400), true);
    EXPECT_EQ(loader.PendingCount(), 1);
    ASSERT_TRUE(Idle(loader));
    EXPECT_EQ(loader.Find(1)->image.size(), QSize(200, 400));

    // A page the comic does not have is no early page.
    PageLoader other;
    other.Open(document, {7, early});
    EXPECT_EQ(other.CachedBytes(), 0);
}

TEST_F(PageLoaderTest, ADamagedPageFailsAloneAndAMissingComicFailsToOpen) {
    const std::string path = _dir.File("damaged.cbz");
    WriteZip(path, {{"a.png", ToStdString(MakeImageBytes(40, 60, Qt::red))},
                    {"b.png", "not an image"},
                    {"c.png", ToStdString(MakeImageBytes(40, 60, Qt::blue))}});
    auto loader = OpenLoader(path);
    loader->SetPosition(0, 2, QSize(), 0, 0);
    for (int page : {0, 1, 2})
        loader->Request(page, QSize(), true);
    ASSERT_TRUE(Idle(*loader));
    EXPECT_EQ(loader->Find(0)->failure, LoadedPage::Failure::None);
    EXPECT_EQ(loader->Find(1)->failure, LoadedPage::Failure::Unreadable);
    EXPECT_EQ(loader->Find(2)->failure, LoadedPage::Failure::None);
    EXPECT_EQ(loader->Shape(1), Velloran::PageShape::Tall);

    auto missing = OpenLoader(_dir.File("missing.cbz"));
    EXPECT_EQ(missing->OpenStatus(), PageLoader::Status::Failed);
    EXPECT_EQ(missing->PageCount(), 0);
    missing->Request(0, QSize(), true); // nothing to read, nothing breaks
    EXPECT_EQ(missing->PendingCount(), 0);
}

TEST_F(PageLoaderTest, ReadsAheadAndBehindAndEvictsFarthestFirstWithinTheBudget) {
    auto loader = OpenLoader(WriteComic(12));
    const qint64 pageBytes = 100 * 100 * 4;
    loader->SetBudget(4 * pageBytes);
    loader->SetPosition(2, 2, QSize(100, 100), 3, 1);
    loader->Request(2, QSize(100, 100), true);
    ASSERT_TRUE(Idle(*loader));
    for (int page : {1, 2, 3, 4})
        EXPECT_NE(loader->Find(page), nullptr) << page;
    EXPECT_EQ(loader->Find(6), nullptr);
    EXPECT_LE(loader->CachedBytes(), 4 * pageBytes);

    // Moving on: the pages farthest behind go first, the shown page never.
    loader->SetPosition(6, 6, QSize(100, 100), 3, 1);
    loader->Request(6, QSize(100, 100), true);
    ASSERT_TRUE(Idle(*loader));
    EXPECT_LE(loader->CachedBytes(), 4 * pageBytes);
    for (int page : {5, 6, 7, 8})
        EXPECT_NE(loader->Find(page), nullptr) << page;
    for (int page : {1, 2})
        EXPECT_EQ(loader->Find(page), nullptr) << page;
}

// The budget is an upper bound: a reader settled on a page keeps only the pages of its
// next turns either way (as far back as it reads ahead), and one still waiting for its
// page loses nothing read ahead.
TEST_F(PageLoaderTest, KeepsOnlyThePagesOfTheNextTurnsWellBelowTheBudget) {
    auto loader = OpenLoader(WriteComic(12));
    loader->SetBudget(1LL << 30);
    loader->SetPosition(2, 2, QSize(100, 100), 3, 1);
    loader->Request(2, QSize(100, 100), true);
    ASSERT_TRUE(Idle(*loader));

    // Waiting for page 8: pages 1 to 5 stay for now.
    loader->SetPosition(8, 8, QSize(100, 100), 0, 0);
    for (int page : {1, 2, 3, 4, 5})
        EXPECT_NE(loader->Find(page), nullptr) << page;

    loader->SetPosition(8, 8, QSize(100, 100), 3, 1);
    loader->Request(8, QSize(100, 100), true);
    ASSERT_TRUE(Idle(*loader));
    for (int page : {5, 7, 8, 9, 10, 11})
        EXPECT_NE(loader->Find(page), nullptr) << page;
    for (int page : {1, 2, 3, 4, 6})
        EXPECT_EQ(loader->Find(page), nullptr) << page;
    EXPECT_EQ(6 * 100 * 100 * 4, loader->CachedBytes());
}

TEST_F(PageLoaderTest, ReadAheadForPagesLeftBehindIsDroppedUnread) {
    auto loader = OpenLoader(WriteComic(30));
    int delivered = 0;
    QObject::connect(loader.get(), &PageLoader::PageReady, [&](int) { ++delivered; });
    // A burst of turns: each position asks for read-ahead, and only the last one stays.
    for (int page = 0; page < 25; ++page)
        loader->SetPosition(page, page, QSize(100, 100), 3, 1);
    loader->Request(25, QSize(100, 100), true);
    ASSERT_TRUE(Idle(*loader));
    EXPECT_NE(loader->Find(25), nullptr);
    EXPECT_LT(delivered, 25); // most of the burst's read-ahead never ran
}

// Thumbnails of pages scrolled past are answered as dropped, unread; the box asked
// for comes back with either answer.
TEST_F(PageLoaderTest, ThumbnailsOutsideTheWantedWindowAreDroppedUnread) {
    auto loader = OpenLoader(WriteComic(12));
    std::vector<std::pair<int, QSize>> ready;
    std::vector<std::pair<int, QSize>> dropped;
    QObject::connect(loader.get(), &PageLoader::ThumbnailReady,
                     [&](int page, QSize box, const QImage& image) {
                         EXPECT_FALSE(image.isNull()) << page;
                         ready.emplace_back(page, box);
                     });
    QObject::connect(loader.get(), &PageLoader::ThumbnailDropped,
                     [&](int page, QSize box) { dropped.emplace_back(page, box); });
    loader->SetThumbnailWindow(4, 6);
    for (int page : {2, 4, 6, 7})
        loader->RequestThumbnail(page, QSize(40 + page, 40));
    ASSERT_TRUE(ProcessEventsUntil([&] { return ready.size() + dropped.size() == 4; }));
    std::sort(ready.begin(), ready.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::sort(dropped.begin(), dropped.end(), [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_EQ(ready, (std::vector<std::pair<int, QSize>>{{4, QSize(44, 40)}, {6, QSize(46, 40)}}));
    EXPECT_EQ(dropped, (std::vector<std::pair<int, QSize>>{{2, QSize(42, 40)}, {7, QSize(47, 40)}}));
}

TEST_F(PageLoaderTest, DestroyedWhileReadingIsSafe) {
    // Under the sanitizers: no use after free when results come back to a loader that is gone.
    const std::string path = WriteComic(20, 800, 1200);
    for (int round = 0; round < 5; ++round) {
        auto loader = std::make_unique<PageLoader>();
        loader->Open(path, Velloran::PageOrderNatural);
        if (round % 2 == 1)
            ProcessEventsUntil([&] { return loader->OpenStatus() == PageLoader::Status::Open; });
        loader->SetPosition(0, 0, QSize(), 10, 0);
        loader->RequestFullPage(3);
        loader->RequestThumbnail(4, QSize(50, 50));
        loader.reset();
    }
    // Whatever was under way finishes and its results go nowhere.
    ProcessEventsUntil([] { return false; }, 1500);
    SUCCEED();
}

} // namespace
