// A launch's comic listed ahead of the window: the request that follows gets the
// comic and the page order it asked for, whatever was listed ahead.
#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestImages.h"
#include "common/ReaderSettings.h"
#include "document/ComicDocument.h"
#include "reading/ComicMemory.h"
#include "window/ComicProbe.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Velloran::PageOrder;

struct Answer {
    bool done = false;
    std::string path;
    std::vector<std::string> pages;
    QString failure;
    EarlyPage early;
};

// A probe that writes its answers into `answer`.
std::unique_ptr<ComicProbe> ProbeInto(QWidget& parent, Answer& answer) {
    return std::make_unique<ComicProbe>(
        &parent,
        [&answer](const std::string& path, std::shared_ptr<ComicDocument> document, EarlyPage early) {
            answer.path = path;
            answer.pages = document->PageNames();
            answer.early = std::move(early);
            answer.done = true;
        },
        [&answer](const std::string& path, const QString& failure) {
            answer.path = path;
            answer.failure = failure;
            answer.done = true;
        });
}

// Asks `probe` for `path` in `order` and waits for its answer.
Answer Ask(ComicProbe& probe, const std::string& path, PageOrder order, Answer& answer) {
    probe.Request(path, order);
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return answer.done; }));
    return answer;
}

TEST(ComicProbeTest, RequestAfterPrefetchGetsTheComicAndOrderItAskedFor) {
    TestSupport::TempDir folder;
    // Natural order puts page9 before page10; plain byte order puts page10 first.
    const std::string first = folder.File("First.cbz");
    const std::string second = folder.File("Second.cbz");
    TestSupport::WriteColorComic(first, {{"page10.png", 20, 30, Qt::red}, {"page9.png", 20, 30, Qt::blue}});
    TestSupport::WriteColorComic(second, {{"cover.png", 20, 30, Qt::green}});
    const std::vector<std::string> natural{"page9.png", "page10.png"};
    const std::vector<std::string> byName{"page10.png", "page9.png"};

    struct Case {
        const char* what;
        std::string prefetched;
        PageOrder prefetchOrder;
        std::string requested;
        PageOrder requestOrder;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"same comic, same order", first, Velloran::PageOrderNatural, first, Velloran::PageOrderNatural, natural},
        {"same comic, other order", first, Velloran::PageOrderNatural, first, Velloran::PageOrderByName, byName},
        {"other comic", first, Velloran::PageOrderNatural, second, Velloran::PageOrderNatural, {"cover.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        Answer answer;
        const auto probe = ProbeInto(parent, answer);
        ComicProbe::Prefetch(c.prefetched, c.prefetchOrder);
        const Answer got = Ask(*probe, c.requested, c.requestOrder, answer);
        EXPECT_TRUE(got.failure.isEmpty()) << got.failure.toStdString();
        EXPECT_EQ(got.path, c.requested);
        EXPECT_EQ(c.expected, got.pages);
    }
}

// A prefetch is taken once: a later request lists the comic again, so it sees the file
// as it is then, not as it was at launch.
TEST(ComicProbeTest, PrefetchIsTakenOnlyOnce) {
    TestSupport::TempDir folder;
    const std::string path = folder.File("Comic.cbz");
    TestSupport::WriteColorComic(path, {{"a.png", 20, 30, Qt::red}});
    QWidget parent;
    Answer answer;
    const auto probe = ProbeInto(parent, answer);
    ComicProbe::Prefetch(path, Velloran::PageOrderNatural);
    EXPECT_EQ(std::vector<std::string>{"a.png"}, Ask(*probe, path, Velloran::PageOrderNatural, answer).pages);

    TestSupport::WriteColorComic(path, {{"a.png", 20, 30, Qt::red}, {"b.png", 20, 30, Qt::blue}});
    answer = Answer{};
    const std::vector<std::string> both{"a.png", "b.png"};
    EXPECT_EQ(both, Ask(*probe, path, Velloran::PageOrderNatural, answer).pages);
}

// A launch's comic is listed with the page its tab opens at, decoded to fit the box asked
// for; the tab gets that page with the listing.
TEST(ComicProbeTest, PrefetchReadsTheOpeningPageForTheRequestThatTakesIt) {
    TestSupport::TempDir folder;
    const std::string path = folder.File("Comic.cbz");
    const std::string other = folder.File("Other.cbz");
    TestSupport::WriteColorComic(path, {{"a.png", 40, 60, Qt::red}, {"b.png", 80, 120, Qt::blue}});
    TestSupport::WriteColorComic(other, {{"a.png", 40, 60, Qt::green}});
    struct Case {
        const char* what;
        ReadingSession::OpeningPage opening;
        std::string requested;
        int expectedPage;
        QColor color;
    };
    const Case cases[] = {
        {"the page asked for", {1, QSize(40, 40)}, path, 1, Qt::blue},
        {"a page the comic does not have", {5, QSize(40, 40)}, path, -1, {}},
        {"no page (continuous view)", {}, path, -1, {}},
        {"another comic asked for", {0, QSize(40, 40)}, other, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        Answer answer;
        const auto probe = ProbeInto(parent, answer);
        ComicProbe::Prefetch(path, Velloran::PageOrderNatural, c.opening);
        const Answer got = Ask(*probe, c.requested, Velloran::PageOrderNatural, answer);
        ASSERT_TRUE(got.failure.isEmpty()) << got.failure.toStdString();
        EXPECT_EQ(got.early.page, c.expectedPage);
        if (c.expectedPage < 0)
            continue;
        const QImage& image = got.early.picture.image;
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(got.early.picture.fullSize, QSize(80, 120));
        EXPECT_LE(image.width(), 40);
        EXPECT_LE(image.height(), 40);
        EXPECT_GE(image.height(), 40 * 2 / 3) << "quick, yet no smaller than two thirds of the box";
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), c.color);
    }
}

// The page a comic opens at and the box it is read into before its view exists follow
// what is remembered of the comic: page, fit, layout and rotation.
TEST(ComicProbeTest, TheOpeningPageFollowsWhatIsRememberedOfTheComic) {
    TestSupport::TempDir folder;
    ReaderSettings settings;
    const QSize area(800, 600);
    struct Case {
        const char* what;
        bool remembered;
        ComicMemory::View view;
        int page;
        QSize box; // a side of 0: unbounded
    };
    ComicMemory::View fitWidth;
    fitWidth.page = 4;
    fitWidth.state = Velloran::FitModeWidth;
    ComicMemory::View twoPages;
    twoPages.page = 2;
    twoPages.state = Velloran::FitModeWholePage;
    twoPages.view = Velloran::PageLayoutTwoPages;
    ComicMemory::View turned;
    turned.state = Velloran::FitModeWholePage;
    turned.rotation = 90;
    ComicMemory::View continuous;
    continuous.page = 3;
    continuous.view = Velloran::PageLayoutContinuous;
    const Case cases[] = {
        {"never opened: the options' defaults", false, {}, 0, {1600, 1200}},
        {"fit to width", true, fitWidth, 4, {1600, 0}},
        {"two pages: half the width each", true, twoPages, 2, {800, 1200}},
        {"turned a quarter", true, turned, 0, {1200, 1600}},
        {"continuous: no page", true, continuous, -1, {}},
    };
    int comic = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("comic" + std::to_string(comic++) + ".cbz");
        if (c.remembered)
            ComicMemory(path).WriteView(c.view);
        const ReadingSession::OpeningPage opening = ReadingSession::FirstShown(path, settings, area, 2.0);
        EXPECT_EQ(opening.page, c.page);
        if (c.page < 0)
            continue;
        for (auto [got, expected] : {std::pair(opening.box.width(), c.box.width()),
                                      std::pair(opening.box.height(), c.box.height())}) {
            if (expected == 0)
                EXPECT_GT(got, 100000);
            else
                EXPECT_EQ(got, expected);
        }
    }
}

} // namespace
