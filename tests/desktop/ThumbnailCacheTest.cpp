/*
 * Checks the thumbnails kept on disk for comics: where an entry lies, what it records, when it
 * stops counting and which size it has. ComicCover::Obtain makes the cover and leaves an entry or
 * a failure record behind; ThumbnailCache is then asked directly what it holds. Entries are tied
 * to the comic's modification time, so the tests set that time themselves. Pages are plain
 * colours, so one pixel tells which page or which version of the file a cover came from.
 */
#include "libraries/ComicCover.h"
#include "TempDir.h"
#include "TestImages.h"
#include "libraries/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ThumbnailCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The space in the name makes the URI need escaping, and the second page differs in colour
        // and size so that it cannot pass for the cover.
        _comic = QString::fromStdString((fs::path(_temp.Path()) / "Red Comic.cbz").string());
        TestSupport::WriteColorComic(_comic.toStdString(), {{"01.png", 400, 600, Qt::red}, {"02.png", 40, 60, Qt::blue}});
    }
    // Entries record whole seconds, so two writes within one second could look alike; a set time
    // keeps them apart. ReadWrite opens the file without emptying it.
    void SetModified(const QString& path, qint64 secondsSinceEpoch) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), QFileDevice::FileModificationTime));
    }

    TestSupport::TempDir _temp;
    QString _comic;
};

TEST_F(ThumbnailCacheTest, AnEntryFollowsTheStandardsNameKeysAndSize) {
    const ComicCover::Result cover = ComicCover::Obtain(_comic, ThumbnailCache::LargeSize, Velloran::PageOrderNatural);
    ASSERT_FALSE(cover.image.isNull());
    EXPECT_EQ(2, cover.pages);

    // Built by hand as a check on FileUri; it escapes spaces only, so the temporary folder's path
    // must hold nothing else that needs it.
    const QString uri = QStringLiteral("file://") + QFileInfo(_comic).absoluteFilePath().replace(" ", "%20");
    EXPECT_EQ(uri, ThumbnailCache::FileUri(_comic));
    // The entry's file name is the MD5 of the URI in hex, so another spelling of the same path
    // would lead to another entry.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString entry = qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails/large/" + md5 + ".png";
    ASSERT_EQ(entry, ThumbnailCache::EntryPath(_comic, 256));
    const QImage image(entry, "png");
    EXPECT_EQ(uri, image.text("Thumb::URI"));
    EXPECT_EQ(QString::number(QFileInfo(_comic).lastModified().toSecsSinceEpoch()), image.text("Thumb::MTime"));
    EXPECT_EQ("2", image.text("Thumb::Document::Pages"));
    // 400 x 600 is fitted into 256 x 256: the height becomes 256 and the width 400 * 256 / 600 =
    // 170.67, cut to 170.
    EXPECT_EQ(QSize(170, 256), image.size());
    EXPECT_EQ(QColor(Qt::red), image.pixelColor(80, 120));
    // The mask leaves out bits that are not under test; the owner may read and write, while group
    // and others may not read.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              QFile::permissions(entry) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // No temporary file is left beside it.
    EXPECT_EQ(1u, QDir(QFileInfo(entry).absolutePath()).entryList(QDir::Files).size());
}

TEST_F(ThumbnailCacheTest, AnEntryIsMadeAgainWhenTheComicChanged) {
    SetModified(_comic, 1600000000);
    ASSERT_TRUE(ComicCover::Obtain(_comic, 128, Velloran::PageOrderNatural).image.pixelColor(10, 10) == QColor(Qt::red));
    ASSERT_TRUE(ThumbnailCache::Lookup(_comic, 128).has_value());

    TestSupport::WriteColorComic(_comic.toStdString(), {{"01.png", 40, 60, Qt::green}});
    SetModified(_comic, 1600000100);
    // Asked before Obtain runs again, as that stores a fresh entry and would hide whether the old
    // one was turned down.
    EXPECT_FALSE(ThumbnailCache::Lookup(_comic, 128).has_value());
    const ComicCover::Result again = ComicCover::Obtain(_comic, 128, Velloran::PageOrderNatural);
    EXPECT_EQ(QColor(Qt::green), again.image.pixelColor(10, 10));
    EXPECT_EQ(1, again.pages);
    const auto stored = ThumbnailCache::Lookup(_comic, 128);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QColor(Qt::green), stored->image.pixelColor(10, 10));
    EXPECT_EQ(1, stored->pages);
}

TEST_F(ThumbnailCacheTest, AFailureIsRecordedUntilTheFileChanges) {
    const QString damaged = QString::fromStdString((fs::path(_temp.Path()) / "Broken.cbz").string());
    TestSupport::WriteFileBytes(damaged.toStdString(), "PK\x03\x04 not an archive at all");
    SetModified(damaged, 1600000000);
    const ComicCover::Result failed = ComicCover::Obtain(damaged, 256, Velloran::PageOrderNatural);
    EXPECT_TRUE(failed.image.isNull());
    EXPECT_FALSE(failed.error.isEmpty());
    // The failure record has the file name of the ordinary entry but lies in the program's own
    // folder under "fail".
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails/fail/tessarine/" +
                              QFileInfo(ThumbnailCache::EntryPath(damaged, 256)).fileName()));
    EXPECT_TRUE(ThumbnailCache::HasFailed(damaged));
    EXPECT_FALSE(QFile::exists(ThumbnailCache::EntryPath(damaged, 256)));

    TestSupport::WriteColorComic(damaged.toStdString(), {{"01.png", 40, 60, Qt::blue}});
    SetModified(damaged, 1600000100);
    // The record holds for the old modification time only; if it outlived the change, the repaired
    // comic would stay without a cover.
    EXPECT_FALSE(ThumbnailCache::HasFailed(damaged));
    EXPECT_EQ(QColor(Qt::blue), ComicCover::Obtain(damaged, 256, Velloran::PageOrderNatural).image.pixelColor(5, 5));
}

TEST_F(ThumbnailCacheTest, EachBoxGetsTheSmallestStandardSizeThatFillsIt) {
    const struct {
        int devicePixels;
        int size;
        const char* folder;
    } cases[] = {{1, 128, "normal"},      {128, 128, "normal"},     {129, 256, "large"},
                 {256, 256, "large"},     {410, 512, "x-large"},    {512, 512, "x-large"},
                 {820, 1024, "xx-large"}, {1024, 1024, "xx-large"}, {4000, 1024, "xx-large"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.size, ThumbnailCache::StandardSize(c.devicePixels)) << c.devicePixels;
        // EntryPath is given the raw pixel count and has to choose the size folder itself; section
        // with -2 keeps the last two parts of the path.
        EXPECT_EQ(QStringLiteral("thumbnails/%1").arg(c.folder),
                  QFileInfo(ThumbnailCache::EntryPath(_comic, c.devicePixels)).dir().path().section('/', -2))
            << c.devicePixels;
    }
    // A 400 x 600 cover asked for at xx-large is stored whole, never enlarged.
    const ComicCover::Result cover = ComicCover::Obtain(_comic, ThumbnailCache::XXLargeSize, Velloran::PageOrderNatural);
    ASSERT_FALSE(cover.image.isNull());
    const auto cached = ThumbnailCache::Lookup(_comic, ThumbnailCache::XXLargeSize);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(QSize(400, 600), cached->image.size());
}

} // namespace
