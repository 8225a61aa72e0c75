#include "reading/ComicImageReader.h"

#include "EventLoopWait.h"
#include "TempDir.h"
#include "TestImages.h"

#include <QImage>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

using TestSupport::ColorPage;
using TestSupport::ProcessEventsUntil;

namespace {

struct ReadResult {
    bool success = false;
    bool delivered = false;
    std::unique_ptr<QImage> image;
};

// Starts the reader and waits for its one result, taken the way receivers do.
ReadResult ReadOnce(ComicImageReader& reader) {
    ReadResult result;
    QObject receiver;
    QObject::connect(&reader, &ComicImageReader::ReadComplete, &receiver,
                     [&](ComicImageReader* sender, bool success, QImage* map) {
                         EXPECT_EQ(sender, &reader);
                         result.success = success;
                         result.delivered = true;
                         result.image = sender->TakeImage();
                         EXPECT_EQ(result.image.get(), map);
                     });
    reader.start();
    EXPECT_TRUE(ProcessEventsUntil([&] { return result.delivered; }));
    EXPECT_TRUE(reader.wait(5000));
    return result;
}

class ComicImageReaderTest : public ::testing::Test {
protected:
    TestSupport::TempDir _dir;
};

TEST_F(ComicImageReaderTest, ShrinksInsideTheDecoderButNeverEnlarges) {
    struct Case {
        const char* format;
        int pageWidth, pageHeight;
        int width, height;
        QSize expected;
    };
    const Case cases[] = {
        {"PNG", 400, 800, 100, 100, {50, 100}},
        {"JPEG", 400, 800, 100, 100, {50, 100}},
        {"JPEG", 800, 400, 150, 150, {150, 75}},
        {"PNG", 60, 80, 100, 100, {60, 80}},
        {"PNG", 400, 800, 0, 100, {400, 800}},
        {"PNG", 400, 800, 100, -1, {400, 800}},
        {"PNG", 400, 800, -1, -1, {400, 800}},
        // A sliver keeps one pixel instead of vanishing.
        {"PNG", 1000, 4, 100, 100, {100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.pageWidth << "x" << c.pageHeight << " into "
                                        << c.width << "x" << c.height);
        const std::string path = _dir.File("sizes.cbz");
        TestSupport::WriteZip(path, {{"page.img.jpg", TestSupport::ToStdString(TestSupport::MakeImageBytes(
                                                          c.pageWidth, c.pageHeight, Qt::red, c.format))}});
        ComicImageReader reader(path.c_str(), "page.img.jpg", c.width, c.height);
        ReadResult result = ReadOnce(reader);
        ASSERT_TRUE(result.success);
        ASSERT_TRUE(result.image);
        EXPECT_EQ(result.image->size(), c.expected);
    }
}

TEST_F(ComicImageReaderTest, NullOrEmptyEntryReadsTheTitleImage) {
    const std::string path = _dir.File("title.cbz");
    // Written out of order: the title is the first page in name order.
    TestSupport::WriteColorComic(path, {{"b.png", 8, 8, Qt::red}, {"a.png", 8, 8, Qt::blue}});
    for (const char* file : {static_cast<const char*>(nullptr), ""}) {
        ComicImageReader reader(path.c_str(), file, -1, -1);
        EXPECT_EQ(reader.File(), "");
        EXPECT_EQ(reader.Path(), path);
        ReadResult result = ReadOnce(reader);
        ASSERT_TRUE(result.success);
        ASSERT_TRUE(result.image);
        EXPECT_EQ(result.image->pixelColor(0, 0), QColor(Qt::blue));
    }
}

TEST_F(ComicImageReaderTest, FailuresAndUndecodableBytes) {
    const std::string comic = _dir.File("comic.cbz");
    TestSupport::WriteZip(comic, {{"good.png", TestSupport::ToStdString(TestSupport::MakeImageBytes(4, 4, Qt::green))},
                                  {"junk.png", "these bytes are no picture"}});
    const std::string empty = _dir.File("empty.cbz");
    TestSupport::WriteZip(empty, {{"notes.txt", "no pages"}});
    const std::string notZip = _dir.File("broken.cbz");
    TestSupport::WriteFileBytes(notZip, "not an archive at all");

    struct Case {
        std::string path;
        const char* file;
        bool success;
        bool nullImage; // meaningful when success
    };
    const Case cases[] = {
        {_dir.File("missing.cbz"), "good.png", false, true},
        {comic, "absent.png", false, true},
        {empty, nullptr, false, true},
        {notZip, "good.png", false, true},
        {_dir.File("comic.cb7"), "good.png", false, true},
        {"", "good.png", false, true},
        {comic, "junk.png", true, true},
        {comic, "good.png", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + (c.file ? c.file : "NULL"));
        ComicImageReader reader(c.path.c_str(), c.file, 50, 50);
        ReadResult result = ReadOnce(reader);
        EXPECT_EQ(result.success, c.success);
        if (!c.success) {
            EXPECT_FALSE(result.image);
        } else {
            ASSERT_TRUE(result.image);
            EXPECT_EQ(result.image->isNull(), c.nullImage);
        }
    }
}

// A reader handed over mid-read outlives its thread and then goes away; a result
// that reached nobody is freed with it (the sanitizer build checks the freeing).
TEST_F(ComicImageReaderTest, DisposedRunningReaderIsDeletedOnlyAfterItsThreadEnds) {
    const std::string path = _dir.File("big.cbz");
    TestSupport::WriteColorComic(path, {{"p.png", 1600, 1600, Qt::yellow}});
    ASSERT_EQ(ComicImageReader::LiveCount(), 0);

    auto receiver = std::make_unique<QObject>();
    auto* reader = new ComicImageReader(path.c_str(), "p.png", -1, -1);
    bool delivered = false;
    QObject::connect(reader, &ComicImageReader::ReadComplete, receiver.get(),
                     [&](ComicImageReader*, bool, QImage*) { delivered = true; });
    reader->start();
    ASSERT_TRUE(reader->isRunning());
    receiver.reset();
    ComicImageReader::Dispose(reader);
    EXPECT_EQ(ComicImageReader::LiveCount(), 1) << "a running reader must not be deleted";

    EXPECT_TRUE(ProcessEventsUntil([] { return ComicImageReader::LiveCount() == 0; }));
    EXPECT_FALSE(delivered);
}

TEST_F(ComicImageReaderTest, DisposingIdleReadersDeletesAtOnce) {
    const std::string path = _dir.File("small.cbz");
    TestSupport::WriteColorComic(path, {{"p.png", 4, 4, Qt::yellow}});
    ComicImageReader::Dispose(nullptr);
    ComicImageReader::Dispose(new ComicImageReader(path.c_str(), nullptr, 0, 0));
    EXPECT_TRUE(ProcessEventsUntil([] { return ComicImageReader::LiveCount() == 0; })) << "never started";

    auto* finished = new ComicImageReader(path.c_str(), nullptr, 0, 0);
    finished->start();
    ASSERT_TRUE(finished->wait(5000));
    ComicImageReader::Dispose(finished);
    EXPECT_TRUE(ProcessEventsUntil([] { return ComicImageReader::LiveCount() == 0; }))
        << "already ended, result never taken";
}

// The reader is stuck opening a comic that is a pipe nobody writes yet: handing it
// over must return at once (a wait here would hang the test), and the reader goes
// away by itself once the pipe is closed and its thread ends.
TEST_F(ComicImageReaderTest, HandingOverABlockedReaderNeverWaitsForIt) {
    const std::string path = _dir.File("pipe.cbz");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    ASSERT_EQ(ComicImageReader::LiveCount(), 0);
    auto* reader = new ComicImageReader(path.c_str(), "p.png", 100, 100);
    reader->start();
    ComicImageReader::Dispose(reader);
    EXPECT_TRUE(reader->Cancelled());
    EXPECT_EQ(ComicImageReader::LiveCount(), 1);

    // Opening the writing end lets the reader's open go on; with the pipe gone any
    // further open fails, and closing it ends the read.
    const int writer = open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(write(writer, "PK", 2), 2);
    close(writer);
    EXPECT_TRUE(ProcessEventsUntil([] { return ComicImageReader::LiveCount() == 0; }));
}

// The tests end while a handed-over reader still decodes: the drain before exit
// lets it finish and delivers its deletion (the sanitizer build reports leaks or
// a thread destroyed while running).
TEST_F(ComicImageReaderTest, ExitWhileAHandedOverReaderRuns) {
    const std::string path = _dir.File("big.cbz");
    TestSupport::WriteColorComic(path, {{"p.png", 1600, 1600, Qt::cyan}});
    auto* reader = new ComicImageReader(path.c_str(), "p.png", 100, 100);
    reader->start();
    ComicImageReader::Dispose(reader);
    EXPECT_EQ(ComicImageReader::LiveCount(), 1);
}

} // namespace
