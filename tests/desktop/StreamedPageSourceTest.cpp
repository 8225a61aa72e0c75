/*
 * Reads a comic whose pages come over HTTP, through CatalogClient, StreamedPageSource,
 * ComicDocument and PageLoader, with a loopback server at the far end. That server answers on the
 * test thread, so a read that needs it has to block on another thread while this one processes
 * events. Each served page has its own colour and the width it was asked for, so a decoded picture
 * tells which request it came from. The tests cover read-ahead and reuse, a page the server lacks,
 * and a client destroyed under a waiting reader.
 */
#include "EventLoopWait.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "catalogs/CatalogClient.h"
#include "catalogs/StreamedPageSource.h"
#include "document/ComicDocument.h"
#include "reading/PageLoader.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

using TestSupport::LoopbackHttpServer;

namespace {

const QColor pageColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

// Page N of the served comic is a picture of its own colour, as wide as asked.
LoopbackHttpServer::Response StreamedPage(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("^/stream/7/(\\d+)\\?width=(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(path);
    const int page = match.captured(1).toInt();
    // A path that does not match captures empty text, which toInt turns into 0, so the number
    // alone would let it pass as page 0.
    if (!match.hasMatch() || page >= 4)
        return {404, "text/plain", "no such page"};
    QImage image(match.captured(2).toInt(), 100, QImage::Format_RGB32);
    image.fill(pageColors[page]);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {200, "image/png", png};
}

class StreamedPageSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        _server.SetFallback(StreamedPage);
        CatalogClient::Options options;
        options.cacheFolder = QString::fromStdString(_cache.File("cache"));
        _client = std::make_unique<CatalogClient>(options);
        Velloran::CatalogPageStream stream;
        // Not through QUrl, which would encode the braces.
        stream.hrefTemplate = _server.Url("/").toString().toStdString() + "stream/7/{pageNumber}?width={maxWidth}";
        stream.pageCount = 5; // one more than the server has
        _document = ComicDocument::Open("http://127.0.0.1/stream/7", std::make_shared<StreamedPageSource>(*_client, stream));
        _loader.Open(_document);
        QObject::connect(&_loader, &PageLoader::PageReady, [this](int page) { _ready.insert(page); });
    }

    // As the loader's workers do: the server answers on this thread meanwhile.
    std::string ReadElsewhere(int page, int width) {
        // A failure is carried back as its text, so an empty string means the read succeeded.
        auto read = std::async(std::launch::async, [this, page, width] {
            Velloran::VByteArray bytes;
            try {
                _document->ReadPage(page, bytes, width);
            } catch (const std::exception& failure) {
                return std::string(failure.what());
            }
            return std::string();
        });
        // Polled with a zero timeout, because blocking on the future here would stop the server
        // that the read is waiting for.
        EXPECT_TRUE(TestSupport::ProcessEventsUntil(
            [&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return read.get();
    }

    bool WaitFor(int page) {
        return TestSupport::ProcessEventsUntil([&] { return _ready.count(page) > 0; });
    }

    // Members are destroyed in reverse order: the loader goes before the document it reads, and
    // the client before the server and the cache folder.
    TestSupport::TempDir _cache;
    LoopbackHttpServer _server;
    std::unique_ptr<CatalogClient> _client;
    std::shared_ptr<ComicDocument> _document;
    PageLoader _loader;
    std::set<int> _ready;
};

TEST_F(StreamedPageSourceTest, ThePageLoaderGetsPagesAtTheShownWidthWithTheNextOnesReadAhead) {
    EXPECT_TRUE(_document->IsRemote());
    ASSERT_EQ(_loader.PageCount(), 5);
    const QSize box(400, 400);
    _loader.SetPosition(0, 0, box, 2, 0);
    _loader.Request(0, box, true);
    ASSERT_TRUE(WaitFor(0));
    const LoadedPage* first = _loader.Find(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->failure, LoadedPage::Failure::None);
    EXPECT_EQ(first->fullSize.width(), 512);
    EXPECT_EQ(first->image.pixelColor(10, 10), QColor(Qt::red));
    ASSERT_TRUE(WaitFor(1) && WaitFor(2));
    EXPECT_EQ(_loader.Find(2)->image.pixelColor(5, 5), QColor(Qt::blue));
    // Pages may be asked for in any order, so the list is sorted before it is compared.
    QStringList asked = _server.Requests();
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"/stream/7/0?width=512", "/stream/7/1?width=512", "/stream/7/2?width=512"}));

    // Held pages are read again without a transfer; a wider view asks again.
    EXPECT_EQ(ReadElsewhere(1, 300), "");
    // The copy held at width 512 covers 300, so the count stays at three; 1000 exceeds it and is
    // asked for as 1024.
    EXPECT_EQ(_server.Requests().size(), 3);
    EXPECT_EQ(ReadElsewhere(1, 1000), "");
    EXPECT_TRUE(_server.Requests().contains("/stream/7/1?width=1024"));
}

TEST_F(StreamedPageSourceTest, MissingPagesAreUnreadableWithTheServersAnswer) {
    const QSize box(300, 300);
    // The document claims five pages but the server has 0 to 3, so page 4 is in range and fails
    // with the 404. Page 9 is out of range and throws without a server answer.
    _loader.SetPosition(4, 4, box, 0, 0);
    _loader.Request(4, box, true);
    ASSERT_TRUE(WaitFor(4));
    EXPECT_EQ(_loader.Find(4)->failure, LoadedPage::Failure::Unreadable);
    const std::string failure = ReadElsewhere(4, 300);
    EXPECT_NE(failure.find("(404)"), std::string::npos) << failure;
    Velloran::VByteArray bytes;
    EXPECT_THROW(_document->ReadPage(9, bytes, 300), std::out_of_range);
}

TEST_F(StreamedPageSourceTest, AWorkerWaitingForAPageIsReleasedWhenTheClientGoes) {
    LoopbackHttpServer::Response late = StreamedPage("/stream/7/0?width=256");
    late.delayMilliseconds = 3000;
    // A width of 100 is requested as 256. The 3000 ms delay outlasts the 2000 ms wait below, so a
    // release in time comes from the client going, not from the answer.
    _server.Serve("/stream/7/0?width=256", late);
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        Velloran::VByteArray bytes;
        try {
            _document->ReadPage(0, bytes, 100);
        } catch (const std::exception&) {
        }
        ended = true;
    });
    // Once the request has arrived, the worker is known to be waiting inside ReadPage when the
    // client is destroyed.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _server.Requests().size() == 1; }));
    _client.reset();
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return ended.load(); }, 2000));
    worker.join();
    Velloran::VByteArray bytes;
    EXPECT_THROW(_document->ReadPage(3, bytes, 100), std::runtime_error);
}

} // namespace
