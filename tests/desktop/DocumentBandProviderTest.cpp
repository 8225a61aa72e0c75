// Bands of a comic's pages from its document on workers: answered in the page's
// geometry, cancelled requests never answered, sizes read in runs, side margins cut.
#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"
#include "ViewerTesting.h"
#include "document/ComicDocument.h"
#include "reading/DocumentBandProvider.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

namespace {

// Keeps the sizes `provider` reports in `sizes`, by page.
void CollectSizes(DocumentBandProvider& provider, std::map<int, QSize>& sizes) {
    QObject::connect(&provider, &DocumentBandProvider::SizesFound, [&sizes](int first, const QList<QSize>& found) {
        for (int i = 0; i < found.size(); ++i)
            sizes[first + i] = found[i];
    });
}

class DocumentBandProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = _folder.File("strip.cbz");
        // 100 x 800 pages: a white frame of 10 around the picture.
        std::vector<TestSupport::ArchiveEntry> entries;
        for (int i = 0; i < 5; ++i)
            entries.push_back({"p" + std::to_string(i) + ".png",
                               TestSupport::ToStdString(TestSupport::FramedPageBytes(100, 800, 10, QColor(30 * i, 100, 200)))});
        TestSupport::WriteZip(path, entries);
        _provider.SetDocument(ComicDocument::Open(path, Velloran::PageOrderNatural));
        QObject::connect(&_provider, &DocumentBandProvider::BandReady,
                         [this](quint64 request, const QImage& image) { _answers[request] = image; });
    }

    TestSupport::TempDir _folder;
    DocumentBandProvider _provider;
    std::map<quint64, QImage> _answers;
};

TEST_F(DocumentBandProviderTest, AnswersLiveRequestsAndDropsCancelledOnes) {
    // Bands of one page asked bottom first and of another page; some left behind at once.
    for (quint64 request = 1; request <= 8; ++request)
        _provider.RequestBand(request, request % 2 ? 1 : 3, 50, int(8 - request) * 40, 40);
    for (quint64 cancelled : {2, 5})
        _provider.CancelBand(cancelled);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _answers.size() == 6; }));
    QCoreApplication::processEvents();
    for (quint64 request = 1; request <= 8; ++request) {
        SCOPED_TRACE(request);
        if (request == 2 || request == 5) {
            EXPECT_EQ(_answers.count(request), 0u);
            continue;
        }
        ASSERT_EQ(_answers.count(request), 1u);
        const QImage& band = _answers[request];
        EXPECT_EQ(band.size(), QSize(50, 40));
        // Inside the frame the page's own colour.
        EXPECT_EQ(band.pixelColor(25, 20).green(), 100);
    }
    EXPECT_LE(_provider.DecodersKept(), 4);
}

TEST_F(DocumentBandProviderTest, ReadsSizesAndCutsSideMarginsWhenCropping) {
    std::map<int, QSize> sizes;
    CollectSizes(_provider, sizes);
    // From page 3 on, wrapping round to the first pages.
    _provider.ScanSizes(3, 5);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return sizes.size() == 5; }));
    for (const auto& [page, size] : sizes)
        EXPECT_EQ(size, QSize(100, 800)) << page;

    sizes.clear();
    _provider.SetCropSides(true);
    _provider.ScanSizes(0, 5);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return sizes.size() == 5; }));
    // Only the sides go: the strip's seams stay.
    for (const auto& [page, size] : sizes)
        EXPECT_EQ(size, QSize(80, 800)) << page;
    // A band of the cropped page 80 wide is all picture, edge to edge.
    _provider.RequestBand(1, 2, 80, 400, 20);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _answers.count(1) == 1; }));
    const QImage& band = _answers[1];
    ASSERT_EQ(band.size(), QSize(80, 20));
    for (int x : {0, 40, 79})
        EXPECT_NE(band.pixelColor(x, 10), QColor(Qt::white)) << x;
}

// Sizes come from the pages' first bytes; a JPEG with more than that of comments before
// its frame header is read whole and still measured.
TEST(DocumentBandProviderSizes, APageWithItsHeaderFarIntoTheFileIsStillMeasured) {
    QImage picture(120, 340, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPG"));
    QByteArray comments;
    for (int i = 0; i < 2; ++i) {
        const int length = 60000; // the segment's length counts its own two bytes
        comments += QByteArray("\xFF\xFE", 2) + char(length >> 8) + char(length & 0xFF) + QByteArray(length - 2, 'c');
    }
    jpeg.insert(2, comments);
    TestSupport::TempDir folder;
    const std::string path = folder.File("far.cbz");
    TestSupport::WriteZip(path, {{"a.jpg", TestSupport::ToStdString(jpeg)},
                                 {"b.png", TestSupport::ToStdString(TestSupport::FramedPageBytes(70, 90, 5, Qt::red))}});
    DocumentBandProvider provider;
    provider.SetDocument(ComicDocument::Open(path, Velloran::PageOrderNatural));
    std::map<int, QSize> sizes;
    CollectSizes(provider, sizes);
    provider.ScanSizes(0, 2);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return sizes.size() == 2; }));
    EXPECT_EQ(sizes[0], QSize(120, 340));
    EXPECT_EQ(sizes[1], QSize(70, 90));
}

} // namespace
