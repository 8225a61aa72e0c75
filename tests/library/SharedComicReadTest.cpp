// One comic object, listed once, read by several threads at once and in any order:
// every read must still give its own page's bytes.
#include "ComicFile.h"
#include "FileException.h"
#include "TempDir.h"
#include "TestArchive.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>

using namespace Velloran;
using TestSupport::ArchiveEntry;
using TestSupport::Bytes;
using TestSupport::TempDir;

namespace {

// Makes pages differ in both length and content, so a read that returns another page or stops
// short cannot match. Page 0 has 2007 bytes and page 1 has 2308: six fixed bytes, the number, then
// a body of 2000 + page * 301.
std::string PageBytes(int page) {
    std::string bytes("\xff\xd8page" + std::to_string(page));
    for (int i = 0; i < 2000 + page * 301; ++i)
        bytes += static_cast<char>((i * (page + 7) + i / 13) % 251);
    return bytes;
}

std::vector<ArchiveEntry> Pages(int count) {
    std::vector<ArchiveEntry> pages;
    for (int page = 0; page < count; ++page) {
        char name[16];
        // Two digits keep name order equal to page order, with p02 before p10, so entry n of this
        // list is page n of the opened comic.
        std::snprintf(name, sizeof(name), "p%02d.jpg", page);
        pages.push_back({name, PageBytes(page)});
    }
    return pages;
}

// Forward, backward, shuffled and repeated orders of all pages.
std::vector<int> Order(int kind, int count) {
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    if (kind == 1)
        std::reverse(order.begin(), order.end());
    // The fixed seed gives the same shuffle on each run with the same standard library.
    if (kind == 2)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Integer division asks for a page three times in a row: a count of 24 gives 0, 0, 0, 1, 1, 1
    // and so on up to 7, so this order stays within the first third.
    if (kind == 3)
        for (int i = 0; i < count; ++i)
            order[static_cast<std::size_t>(i)] = i / 3;
    return order;
}

} // namespace

TEST(SharedComicRead, ThreadsReadingOneComicInAnyOrderGetTheirOwnPages) {
    const int count = 24;
    TempDir dir;
    const struct {
        const char* file;
        std::vector<std::string> options;
    } archives[] = {{"comic.cbz", {}}, {"comic.cbr", {}}, {"solid.cbr", {"-s"}}};
    for (const auto& archive : archives) {
        SCOPED_TRACE(archive.file);
        const std::string path = dir.File(archive.file);
        if (std::string(archive.file).find(".cbz") != std::string::npos)
            TestSupport::WriteZip(path, Pages(count));
        else
            TestSupport::WriteRar(path, Pages(count), archive.options);
        std::unique_ptr<ComicFile> comic = TestSupport::Open(path);
        ASSERT_EQ(comic->NumberOfPages(), count);

        // Each thread counts in its own element, so no lock is needed.
        std::vector<int> mismatches(4, 0);
        std::vector<std::thread> threads;
        // The thread number is captured by value because t changes while the threads run; it also
        // picks the order, so the four kinds run side by side.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int page : Order(t, count)) {
                    VByteArray out;
                    // Half of the reads by name, half by page number.
                    if (page % 2)
                        comic->GetPage(page, out);
                    else
                        comic->GetFile(Pages(count)[static_cast<std::size_t>(page)].name.c_str(), out);
                    if (Bytes(out) != PageBytes(page))
                        ++mismatches[static_cast<std::size_t>(t)];
                }
            });
        // The join has to come before the counts are read and before the comic, which the threads
        // use by reference, is destroyed at the end of this round.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    }
}

// A damaged page fails alone: reads before and after it, forward and back, still work.
TEST(SharedComicRead, ReadsGoOnPastADamagedPage) {
    TempDir dir;
    const std::string path = dir.File("stored.cbr");
    // The -m0 switch stores pages uncompressed, so page 2 can be found byte for byte in the
    // archive.
    TestSupport::WriteRar(path, Pages(6), {"-m0"});
    std::string bytes = TestSupport::ReadFileBytes(path);
    // Flips one bit inside the body of page 2, leaving the file's length and the other pages as
    // they were.
    bytes.at(bytes.find(PageBytes(2)) + 100) ^= 0x01;
    TestSupport::WriteFileBytes(path, bytes);
    std::unique_ptr<ComicFile> comic = TestSupport::Open(path);
    // Page 2 is asked for three times, and after each failure a good page is read: 3, then 0, then
    // 4.
    for (int page : {1, 2, 3, 2, 0, 5, 2, 4}) {
        VByteArray out;
        if (page == 2) {
            EXPECT_THROW(comic->GetPage(page, out), FileException);
            continue;
        }
        comic->GetPage(page, out);
        EXPECT_EQ(Bytes(out), PageBytes(page)) << page;
    }
}

// A page's head is its first bytes, whether the reader stops part way (ZIP) or cuts a
// whole read (RAR); a read stopped part way leaves the next reads whole.
TEST(SharedComicRead, APageHeadIsItsFirstBytes) {
    TempDir dir;
    for (const char* file : {"comic.cbz", "comic.cbr"}) {
        SCOPED_TRACE(file);
        const std::string path = dir.File(file);
        if (std::string(file) == "comic.cbz")
            TestSupport::WriteZip(path, Pages(4));
        else
            TestSupport::WriteRar(path, Pages(4), {});
        std::unique_ptr<ComicFile> comic = TestSupport::Open(path);
        // The limits give an empty head, one that ends just before the page number, one inside the
        // body, and one longer than the page, where the head is all 2910 bytes of page 3.
        for (long limit : {0L, 6L, 1000L, 1L << 20}) {
            for (int page : {3, 1}) {
                VByteArray head;
                comic->GetPageHead(page, limit, head);
                EXPECT_EQ(Bytes(head), PageBytes(page).substr(0, std::size_t(limit))) << limit << " " << page;
                VByteArray whole;
                comic->GetPage(page, whole);
                EXPECT_EQ(Bytes(whole), PageBytes(page));
            }
        }
        VByteArray out;
        // Four pages are numbered 0 to 3, so 4 is the first number out of range.
        EXPECT_THROW(comic->GetPageHead(4, 10, out), std::exception);
    }
}
