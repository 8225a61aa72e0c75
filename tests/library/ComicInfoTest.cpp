/*
 * Checks how metadata XML becomes the fields of a ComicInfo and how that XML is fetched from a
 * comic archive. The first three tests feed literal documents to ComicInfo::Parse and compare the
 * filled object, or its DisplayName, with a table. The last one goes the whole way: it writes a
 * ZIP, opens it as a comic, takes the raw information bytes and parses them.
 */
#include "ComicFile.h"
#include "ComicInfo.h"
#include "TempDir.h"
#include "TestArchive.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

using Velloran::ComicInfo;

TEST(ComicInfo, ReadsTheFieldsTheReaderUses) {
    // The display name is built from series, "#" plus number, and title after an en dash, and a
    // missing part takes its separator with it: number 3 without a series gives "#3 – Café & Co".
    // Blanks around a value are trimmed. Without a PageCount the Page elements are counted, hence
    // 2 in the fourth row, while an unreadable count such as "lots" gives 0 and the parse still
    // succeeds.
    const struct {
        const char* xml;
        const char* display;
        int pages;
        bool rightToLeft;
    } cases[] = {
        {"<?xml version=\"1.0\"?><ComicInfo><Title>The Fall</Title><Series>Saga</Series><Number>12</Number>"
         "<PageCount>24</PageCount><Manga>YesAndRightToLeft</Manga></ComicInfo>",
         "Saga #12 \xe2\x80\x93 The Fall", 24, true},
        {"<ComicInfo><Series> Saga </Series><Manga>Yes</Manga></ComicInfo>", "Saga", 0, false},
        {"<ComicInfo><Number>3</Number><Title>Caf\xc3\xa9 &amp; Co</Title></ComicInfo>",
         "#3 \xe2\x80\x93 Caf\xc3\xa9 & Co", 0, false},
        {"<ComicInfo><Title>Only</Title><Pages><Page Image=\"0\"/><Page Image=\"1\"/></Pages></ComicInfo>", "Only",
         2, false},
        {"<ComicInfo><PageCount>lots</PageCount><Series>S</Series><Number>1</Number></ComicInfo>", "S #1", 0, false},
        {"<ComicInfo/>", "", 0, false},
    };
    for (const auto& c : cases) {
        ComicInfo info;
        ASSERT_TRUE(ComicInfo::Parse(c.xml, info)) << c.xml;
        EXPECT_EQ(info.DisplayName(), c.display) << c.xml;
        EXPECT_EQ(info.pageCount, c.pages) << c.xml;
        EXPECT_EQ(info.rightToLeft, c.rightToLeft) << c.xml;
    }
}

TEST(ComicInfo, ReadsTheFieldsTheLibraryGroupsAndSearchesBy) {
    // A year that is no number, is negative or has six digits becomes 0 without failing the parse.
    // Both "Yes" values set manga, whereas rightToLeft in the test above needs the longer one.
    const struct {
        const char* xml;
        const char* volume;
        const char* writer;
        const char* publisher;
        int year;
        bool manga;
    } cases[] = {
        {"<ComicInfo><Volume>2</Volume><Writer>Brian K. Vaughan</Writer><Publisher>Image</Publisher>"
         "<Year>2012</Year><Manga>No</Manga></ComicInfo>",
         "2", "Brian K. Vaughan", "Image", 2012, false},
        {"<ComicInfo><Year>soon</Year><Manga>Yes</Manga></ComicInfo>", "", "", "", 0, true},
        {"<ComicInfo><Year>-4</Year><Manga>YesAndRightToLeft</Manga></ComicInfo>", "", "", "", 0, true},
        {"<ComicInfo><Year>123456</Year></ComicInfo>", "", "", "", 0, false},
    };
    for (const auto& c : cases) {
        ComicInfo info;
        ASSERT_TRUE(ComicInfo::Parse(c.xml, info)) << c.xml;
        EXPECT_EQ(info.volume, c.volume) << c.xml;
        EXPECT_EQ(info.writer, c.writer) << c.xml;
        EXPECT_EQ(info.publisher, c.publisher) << c.xml;
        EXPECT_EQ(info.year, c.year) << c.xml;
        EXPECT_EQ(info.manga, c.manga) << c.xml;
    }
}

TEST(ComicInfo, MalformedOrForeignDocumentsAreRefusedAndLeaveNothing) {
    for (const char* xml : {"<ComicInfo><Title>Open", "not xml at all", "", "<Other><Title>X</Title></Other>",
                            "<ComicInfo><Title>A</Title></ComicInfo><ComicInfo>"}) {
        ComicInfo info;
        // Seeding a title shows that a refused parse also clears what the object held before. The
        // last document matters here too: its first element is complete, so a parser that stored
        // fields as it went would leave "A" behind.
        info.title = "stale";
        EXPECT_FALSE(ComicInfo::Parse(xml, info)) << xml;
        EXPECT_EQ(info.DisplayName(), "") << xml;
    }
}

TEST(ComicInfo, ComesFromTheArchivesInformationEntry) {
    TestSupport::TempDir dir;
    const std::string path = dir.File("info.cbz");
    TestSupport::WriteZip(path, {{"1.jpg", "x"}, {"ComicInfo.xml", "<ComicInfo><Series>Saga</Series></ComicInfo>"}});
    std::unique_ptr<Velloran::ComicFile> comic = TestSupport::Open(path);
    Velloran::VByteArray bytes;
    ASSERT_TRUE(comic->GetComicInformation(bytes));
    ComicInfo info;
    ASSERT_TRUE(ComicInfo::Parse(TestSupport::Bytes(bytes), info));
    EXPECT_EQ(info.DisplayName(), "Saga");
    // The XML entry is not counted as a page.
    EXPECT_EQ(comic->NumberOfPages(), 1);
}
