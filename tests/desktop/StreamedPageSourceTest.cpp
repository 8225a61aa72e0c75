#include "EventLoopWait.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "catalogs/CatalogClient.h"
#include "catalogs/StreamedPageSource.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using TestSupport::LoopbackHttpServer;

namespace {

const QColor pageColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

// Page N of the served comic is a picture of its own colour, as wide as asked.
LoopbackHttpServer::Response StreamedPage(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("^/stream/7/(\\d+)\\?width=(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(path);
    const int page = match.captured(1).toInt();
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
        _source = std::make_unique<StreamedPageSource>(_client.get(), stream, 2);
        QObject::connect(_source.get(), &StreamedPageSource::PageReady,
                         [this](int index, const QImage& image) { _pages[index] = image; });
        QObject::connect(_source.get(), &StreamedPageSource::PageFailed,
                         [this](int index, const QString& message) { _failures[index] = message; });
    }

    bool WaitFor(int index) {
        return TestSupport::ProcessEventsUntil([&] { return _pages.count(index) || _failures.count(index); });
    }

    TestSupport::TempDir _cache;
    LoopbackHttpServer _server;
    std::unique_ptr<CatalogClient> _client;
    std::unique_ptr<StreamedPageSource> _source;
    std::map<int, QImage> _pages;
    std::map<int, QString> _failures;
};

TEST_F(StreamedPageSourceTest, APageComesAtTheAskedWidthWithTheNextOnesReadAhead) {
    _source->RequestPage(0, 400);
    ASSERT_TRUE(WaitFor(0));
    ASSERT_FALSE(_pages[0].isNull());
    EXPECT_EQ(_pages[0].width(), 512);
    EXPECT_EQ(_pages[0].pixelColor(10, 10), QColor(Qt::red));
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _server.Requests().size() == 3; }));
    EXPECT_EQ(_server.Requests(), (QStringList{"/stream/7/0?width=512", "/stream/7/1?width=512", "/stream/7/2?width=512"}));
    EXPECT_TRUE(_pages.count(1) == 0) << "read-ahead pages are kept, not shown";

    // A page read ahead is shown from what is held (or joins its transfer); a wider
    // window asks again.
    _source->RequestPage(1, 500);
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(_pages[1].pixelColor(10, 10), QColor(Qt::green));
    _pages.clear();
    _source->RequestPage(1, 1000);
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(_pages[1].width(), 1024);
    EXPECT_TRUE(_server.Requests().contains("/stream/7/1?width=1024"));
    EXPECT_EQ(_server.Requests().count("/stream/7/1?width=512"), 1);
}

TEST_F(StreamedPageSourceTest, MissingPagesFailWithAMessage) {
    _source->RequestPage(4, 300);
    ASSERT_TRUE(WaitFor(4));
    EXPECT_TRUE(_failures[4].contains("(404)")) << _failures[4].toStdString();
    _source->RequestPage(9, 300);
    ASSERT_TRUE(WaitFor(9));
    EXPECT_EQ(_failures[9], "This comic has no page 10.");
}

} // namespace
