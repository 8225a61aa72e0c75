// A launch's comic listed ahead of the window: the request that follows gets the
// comic and the page order it asked for, whatever was listed ahead.
#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestImages.h"
#include "document/ComicDocument.h"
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
    std::vector<std::string> pages;
    QString failure;
};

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
        ComicProbe probe(
            &parent,
            [&](const std::string& path, std::shared_ptr<ComicDocument> document) {
                EXPECT_EQ(c.requested, path);
                answer.pages = document->PageNames();
                answer.done = true;
            },
            [&](const std::string&, const QString& failure) {
                answer.failure = failure;
                answer.done = true;
            });
        ComicProbe::Prefetch(c.prefetched, c.prefetchOrder);
        const Answer got = Ask(probe, c.requested, c.requestOrder, answer);
        EXPECT_TRUE(got.failure.isEmpty()) << got.failure.toStdString();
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
    ComicProbe probe(
        &parent,
        [&](const std::string&, std::shared_ptr<ComicDocument> document) {
            answer.pages = document->PageNames();
            answer.done = true;
        },
        [&](const std::string&, const QString& failure) {
            answer.failure = failure;
            answer.done = true;
        });
    ComicProbe::Prefetch(path, Velloran::PageOrderNatural);
    EXPECT_EQ(std::vector<std::string>{"a.png"}, Ask(probe, path, Velloran::PageOrderNatural, answer).pages);

    TestSupport::WriteColorComic(path, {{"a.png", 20, 30, Qt::red}, {"b.png", 20, 30, Qt::blue}});
    answer = Answer{};
    const std::vector<std::string> both{"a.png", "b.png"};
    EXPECT_EQ(both, Ask(probe, path, Velloran::PageOrderNatural, answer).pages);
}

} // namespace
