/*
 * Exercises a SQLite-backed index of comic libraries, and the folder check that feeds it, on real
 * files in temporary directories. Folder listings go in through Apply, reading state, metadata and
 * display names through the setters, and rows come back through queries whose order matters as
 * much as their content. Files of earlier schema versions are made by closing a current index,
 * undoing parts of it with plain SQLite and opening it again. The query plans are taken from SQL
 * written out here, so that text has to keep matching the expressions the index is built on. The
 * folder check tests store each result and hand the stored folders to the next check.
 */
#include "ComicFile.h"
#include "LibraryFolderCheck.h"
#include "LibraryIndex.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;
using Velloran::FolderListing;
using Velloran::IndexedComic;
using Velloran::IndexedComicView;
using Velloran::IndexedFolder;
using Velloran::LibraryFolderCheck;
using Velloran::LibraryIndex;
using Velloran::ListedComic;

namespace {

// How SQLite would run `query` on the index file: the details of its plan, joined.
std::string QueryPlan(const std::string& file, const std::string& query) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN makes SQLite describe its strategy instead of running the query, so no
    // row of the query itself is read. The length -1 means the text runs to its terminating zero.
    sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + query).c_str(), -1, &plan, nullptr);
    std::string detail;
    while (sqlite3_step(plan) == SQLITE_ROW)
        detail += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    // The statement has to go before the connection: sqlite3_close refuses to close while a
    // prepared statement is still alive.
    sqlite3_finalize(plan);
    sqlite3_close(db);
    return detail;
}

constexpr int Zip = Velloran::ComicFile::ComicFileTypeZip;

// Keeps the order of the rows, so comparing the result with a list checks a query's sorting as
// well as its content.
std::vector<std::string> Paths(const std::vector<IndexedComic>& comics) {
    std::vector<std::string> paths;
    for (const IndexedComic& comic : comics)
        paths.push_back(comic.path);
    return paths;
}

std::vector<std::string> Names(const std::vector<ListedComic>& comics) {
    std::vector<std::string> names;
    for (const ListedComic& comic : comics)
        names.push_back(comic.name);
    return names;
}

// A comic whose time changed counts on both sides: its name is in added and its full path in
// removed. Listings carry bare names, while the index carries paths.
TEST(LibraryIndex, AListingDiffersFromTheIndexByNewGoneAndChangedComics) {
    // Both builders fix the size at 10 and the kind at Zip, so a case differs only by names and
    // modification times.
    const auto indexed = [](std::vector<std::pair<const char*, std::int64_t>> comics) {
        std::vector<IndexedComic> rows;
        for (const auto& [name, modified] : comics) {
            IndexedComic row;
            row.path = std::string("/l/") + name;
            row.folder = "/l";
            row.size = 10;
            row.modified = modified;
            row.kind = Zip;
            rows.push_back(row);
        }
        return rows;
    };
    const auto listing = [](std::vector<std::pair<const char*, std::int64_t>> comics) {
        FolderListing folder{"/l", 1, {}, {}};
        for (const auto& [name, modified] : comics)
            folder.comics.push_back(ListedComic{name, 10, modified, Zip});
        return folder;
    };
    // In the fifth case a.cbz goes from time 5 to 7 and is both removed and added. In the last,
    // b.cbz has a.cbz's size and time, yet a different name is enough to make it one comic gone
    // and another one new.
    const struct {
        std::vector<IndexedComic> indexed;
        FolderListing listing;
        std::vector<std::string> added;
        std::vector<std::string> removed;
    } cases[] = {
        {{}, listing({}), {}, {}},
        {indexed({{"a.cbz", 5}}), listing({{"a.cbz", 5}}), {}, {}},
        {{}, listing({{"a.cbz", 5}, {"b.cbz", 6}}), {"a.cbz", "b.cbz"}, {}},
        {indexed({{"a.cbz", 5}, {"b.cbz", 6}}), listing({{"b.cbz", 6}}), {}, {"/l/a.cbz"}},
        {indexed({{"a.cbz", 5}}), listing({{"a.cbz", 7}}), {"a.cbz"}, {"/l/a.cbz"}},
        {indexed({{"a.cbz", 5}}), listing({{"b.cbz", 5}}), {"b.cbz"}, {"/l/a.cbz"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto difference = LibraryIndex::Difference(cases[i].indexed, cases[i].listing);
        EXPECT_EQ(cases[i].added, Names(difference.added)) << "case " << i;
        EXPECT_EQ(cases[i].removed, difference.removed) << "case " << i;
    }
}

TEST(LibraryIndex, StoresFoldersAndComicsKeepingStateOfUnchangedOnesAndAnyPathBytes) {
    TestSupport::TempDir temp;
    const std::string file = temp.File("index.sqlite");
    // The byte 0xff never occurs in valid UTF-8, so this path survives only if it is stored and
    // compared as raw bytes.
    const std::string odd = "/l/caf\xe9 \xff.cbz"; // Latin-1 bytes, not UTF-8
    {
        // This index lives in its own scope, so it is closed before the second one opens and all
        // that is checked later has come back from the file.
        LibraryIndex index(file);
        ASSERT_TRUE(index.IsOpen());
        // Apply returns the paths that are new to the library, in the order the listings gave
        // them. That is not the order in which Comics returns them below.
        const auto added =
            index.Apply("/l", {FolderListing{"/l", 100, {{"caf\xe9 \xff.cbz", 10, 5, Zip}, {"b.cbz", 20, 6, Zip}}, {"ab", "a"}},
                               FolderListing{"/l/a", 101, {{"x.cbz", 1, 1, Zip}}, {}},
                               FolderListing{"/l/ab", 102, {{"y.cbz", 1, 1, Zip}}, {}}},
                        {});
        EXPECT_EQ((std::vector<std::string>{odd, "/l/b.cbz", "/l/a/x.cbz", "/l/ab/y.cbz"}), added);
        index.SetReading(odd, 3, 12);
        // Pages remembered elsewhere fill in only where the index has none.
        index.AdoptPages({{odd, 7}, {"/l/b.cbz", 4}});
        // AdoptPages gave b.cbz page 4 because it had none, while the odd path keeps the 3 from
        // SetReading and ignores the 7. Setting the page count must not disturb that remembered
        // page.
        index.SetPageCount("/l/b.cbz", 30);
        index.SetCoverKey("/l/b.cbz", "0123abcd");
        // SetInfo takes whole rows but finds them by path. infoModified is the file time from the
        // listing: 6 for b.cbz, and 5 for the odd path below.
        IndexedComic info;
        info.path = "/l/b.cbz";
        info.infoModified = 6;
        info.series = "Saga";
        info.year = 2012;
        // The copy also carries the year 2012, which is why the odd comic is expected to have it
        // later.
        IndexedComic other = info;
        other.path = odd;
        other.infoModified = 5;
        other.series = "Odd";
        index.SetInfo({info, other});
    }
    LibraryIndex index(file);
    EXPECT_TRUE(index.HasLibrary("/l"));
    EXPECT_FALSE(index.HasLibrary("/other"));
    // Rows come by folder first and path second: both comics of /l precede those of /l/a, and
    // within /l the byte "b" sorts before "c".
    EXPECT_EQ((std::vector<std::string>{"/l/b.cbz", odd, "/l/a/x.cbz", "/l/ab/y.cbz"}), Paths(index.Comics("/l")));

    const auto before = index.ComicsIn("/l", "/l");
    ASSERT_EQ(2u, before.size());
    EXPECT_EQ(4, before[0].rememberedPage);
    EXPECT_EQ(30, before[0].pages);
    EXPECT_EQ("0123abcd", before[0].coverKey);

    // Listed again unchanged: the reading state and the metadata stay. A changed comic
    // is read anew (metadata, page count, cover) but keeps where the reader stopped.
    EXPECT_TRUE(index.Apply("/l", {FolderListing{"/l", 103, {{"caf\xe9 \xff.cbz", 10, 5, Zip}, {"b.cbz", 21, 9, Zip}}, {"ab", "a"}}},
                            {})
                    .empty());
    // b.cbz went from size 20 and time 6 to 21 and 9, yet Apply returned nothing, as its path was
    // already known. The listing covers /l alone: folders that are neither listed nor named as
    // vanished keep their rows.
    const auto comics = index.ComicsIn("/l", "/l");
    ASSERT_EQ(2u, comics.size());
    EXPECT_EQ(odd, comics[1].path);
    EXPECT_EQ(3, comics[1].rememberedPage);
    EXPECT_EQ(12, comics[1].pages);
    EXPECT_EQ("", comics[0].series);
    EXPECT_EQ(4, comics[0].rememberedPage);
    // A page count of 0 means not known, so the new file's pages have to be counted again.
    EXPECT_EQ(0, comics[0].pages);
    EXPECT_EQ("", comics[0].coverKey);
    EXPECT_EQ("Odd", comics[1].series);
    EXPECT_EQ(2012, comics[1].year);
    // b.cbz is back among those without metadata since its file changed. The odd comic is not
    // there because its stored metadata still belongs to the same file.
    EXPECT_EQ((std::vector<std::string>{"/l/a/x.cbz", "/l/ab/y.cbz", "/l/b.cbz"}),
              Paths(index.ComicsWithoutInfo("/l", 10)));

    // A vanished folder takes what is below it, never a sibling that shares its prefix.
    index.Apply("/l", {}, {"/l/a"});
    EXPECT_EQ((std::vector<std::string>{"/l/b.cbz", odd, "/l/ab/y.cbz"}), Paths(index.Comics("/l")));
    std::vector<std::string> folders;
    for (const IndexedFolder& folder : index.Folders("/l"))
        folders.push_back(folder.path);
    EXPECT_EQ((std::vector<std::string>{"/l", "/l/ab"}), folders);

    // Removing the library also removes its folders, so HasLibrary no longer reports it.
    index.RemoveLibrary("/l");
    EXPECT_TRUE(index.Comics("/l").empty());
    EXPECT_FALSE(index.HasLibrary("/l"));
}

// An index of one comic read to page 2 of 9, turned back into an older version's file by `sql`.
std::string OlderIndexFile(const TestSupport::TempDir& temp, const char* sql) {
    // `sql` has to undo what later versions added and set user_version itself, since that number
    // is what makes the next opening upgrade the file.
    const std::string file = temp.File("index.sqlite");
    {
        // The index is closed at the end of this scope, before a second connection alters the
        // schema underneath it.
        LibraryIndex index(file);
        index.Apply("/l", {FolderListing{"/l", 1, {{"a.cbz", 1, 1, Zip}}, {}}}, {});
        index.SetReading("/l/a.cbz", 2, 9);
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // An ASSERT cannot be used in a function that returns a value, so a failure here is only
    // recorded. Callers that depend on the altered file ask HasFailure before they go on.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return file;
}

// Only the folder index and the version number are turned back. The columns of later versions are
// still in the table, so the upgrade must also cope with finding them there already.
TEST(LibraryIndex, AVersionOneFileIsBroughtUpToDateKeepingItsRows) {
    TestSupport::TempDir temp;
    const std::string file = OlderIndexFile(temp, "DROP INDEX comics_in_folder; CREATE INDEX comics_by_folder ON "
                                                  "comics(library, folder); PRAGMA user_version=1;");
    std::vector<std::string> log;
    {
        LibraryIndex index(file, [&](const std::string& line) { log.push_back(line); });
        const auto comics = index.ComicsIn("/l", "/l");
        ASSERT_EQ(1u, comics.size());
        EXPECT_EQ(2, comics[0].rememberedPage);
    }
    // An upgrade is silent. A log line would mean that the file was not simply brought up to date,
    // for example that it was moved aside.
    EXPECT_TRUE(log.empty());
    // x'2f6c' is a blob of the two bytes of "/l". SQLite never treats a blob as equal to a text
    // value, but here only the plan counts, not the rows.
    const std::string detail =
        QueryPlan(file, "SELECT path FROM comics WHERE library='/l' AND folder=x'2f6c' ORDER BY path");
    // The comics of one folder are found through the folder, not by reading the library.
    EXPECT_NE(std::string::npos, detail.find("comics_in_folder")) << detail;
}

TEST(LibraryIndex, ComicsComeInTheWalksOrderAsTheyAreRead) {
    TestSupport::TempDir temp;
    const std::string file = temp.File("index.sqlite");
    LibraryIndex index(file);
    // Byte order of the folders alone would put "a b" (space) and "a-c" between "a" and "a/c".
    index.Apply("/l", {FolderListing{"/l", 1, {{"z.cbz", 1, 1, Zip}, {"m.cbz", 1, 1, Zip}}, {"a", "a b", "a-c", "ab"}},
                       FolderListing{"/l/a", 1, {{"x.cbz", 1, 1, Zip}}, {"c"}},
                       FolderListing{"/l/a/c", 1, {{"y.cbz", 1, 1, Zip}}, {}},
                       FolderListing{"/l/a b", 1, {{"s.cbz", 1, 1, Zip}}, {}},
                       FolderListing{"/l/a-c", 1, {{"t.cbz", 1, 1, Zip}}, {}},
                       FolderListing{"/l/ab", 1, {{"u.cbz", 1, 1, Zip}}, {}}},
                {});
    // A second library in the same file: its comic must not turn up in the walk of /l.
    index.Apply("/other", {FolderListing{"/other", 1, {{"o.cbz", 1, 1, Zip}}, {}}}, {});
    // The 1 is the file time the row was listed with. With another time the name would not be
    // stored.
    index.SetShown({{"/l/a/x.cbz", 1, 0, "X", "x"}});
    std::vector<std::string> order;
    // The path is copied because the view refers to columns of the current row, which SQLite
    // replaces when it steps to the next one.
    index.EachComicInWalkOrder("/l", [&](const IndexedComicView& comic) {
        order.push_back(std::string(comic.path));
        // The row's own columns, read where the query keeps them.
        EXPECT_EQ(comic.path.substr(0, comic.folder.size() + 1), std::string(comic.folder) + "/");
        EXPECT_EQ(Zip, comic.kind);
        // Joining both texts with a bar checks them in one comparison: "X|x" for the one comic
        // that was given names, a lone bar for the rest.
        EXPECT_EQ(comic.path == "/l/a/x.cbz" ? "X|x" : "|", std::string(comic.shown) + "|" + std::string(comic.searched));
        return true;
    });
    // A folder's own comics come after everything in its subfolders.
    EXPECT_EQ((std::vector<std::string>{"/l/a/c/y.cbz", "/l/a/x.cbz", "/l/a b/s.cbz", "/l/a-c/t.cbz", "/l/ab/u.cbz",
                                        "/l/m.cbz", "/l/z.cbz"}),
              order);
    // Straight from the index: a sort would hold back the first row until the last was read.
    const std::string detail = QueryPlan(file, "SELECT path FROM comics WHERE library='/l' "
                                               "ORDER BY replace(rtrim(folder, '/'), '/', char(1)) || char(2), path");
    EXPECT_NE(std::string::npos, detail.find("comics_in_walk_order")) << detail;
    // TEMP B-TREE is how SQLite's plan names a separate sorting step.
    EXPECT_EQ(std::string::npos, detail.find("TEMP B-TREE")) << detail;
    // Returning false ends the walk: the first row makes taken 1 and goes on, the second makes it
    // 2 and stops.
    int taken = 0;
    index.EachComicInWalkOrder("/l", [&](const IndexedComicView&) { return ++taken < 2; });
    EXPECT_EQ(2, taken);
    // A library at the root, whose folder ends in the separator.
    index.Apply("/",
                {FolderListing{"/", 1, {{"r.cbz", 1, 1, Zip}}, {"a"}}, FolderListing{"/a", 1, {{"x.cbz", 1, 1, Zip}}, {}}},
                {});
    // The rtrim in the key matters for this library. "/" is trimmed to nothing and becomes "\2",
    // which sorts after "\1a\2" of /a. Untrimmed it would be "\1\2", which sorts before it, and
    // r.cbz would come ahead of its subfolder's comic.
    order.clear();
    index.EachComicInWalkOrder("/", [&](const IndexedComicView& comic) {
        order.push_back(std::string(comic.path));
        return true;
    });
    EXPECT_EQ((std::vector<std::string>{"/a/x.cbz", "/r.cbz"}), order);
}

// Two readers can each take half of the walk: the halves meet at a top-level folder
// near the middle by folders, and one after the other they are the whole walk.
TEST(LibraryIndex, TheWalkIsCutAtATopLevelFolderIntoHalvesThatMakeTheWhole) {
    // Bounds and splits are beginnings of walk keys: folders with byte 1 for each separator,
    // without the closing byte 2. Such a bound sorts before the folder it names and before
    // everything below that folder.
    TestSupport::TempDir temp;
    LibraryIndex index(temp.File("index.sqlite"));
    const auto comic = [](const char* name) { return ListedComic{name, 1, 1, Zip}; };
    index.Apply("/l", {FolderListing{"/l", 1, {comic("r.cbz")}, {"a", "b", "c", "c b"}},
                       FolderListing{"/l/a", 1, {comic("a.cbz")}, {"1", "2"}},
                       FolderListing{"/l/a/1", 1, {comic("a1.cbz")}, {}}, FolderListing{"/l/a/2", 1, {comic("a2.cbz")}, {}},
                       FolderListing{"/l/b", 1, {comic("b.cbz")}, {}},
                       FolderListing{"/l/c", 1, {comic("c.cbz")}, {"1"}}, FolderListing{"/l/c/1", 1, {comic("c1.cbz")}, {}},
                       FolderListing{"/l/c b", 1, {comic("cb.cbz")}, {}}},
                {});
    // The same folders are indexed a second time as a library of their own. Rows belong to a
    // library, so this one has its own split and the walk of /l is unaffected.
    index.Apply("/l/a", {FolderListing{"/l/a", 1, {comic("a.cbz")}, {"1", "2"}},
                         FolderListing{"/l/a/1", 1, {comic("a1.cbz")}, {}}, FolderListing{"/l/a/2", 1, {}, {}}},
                {});
    index.Apply("/", {FolderListing{"/", 1, {comic("r.cbz")}, {"x", "y"}}, FolderListing{"/x", 1, {comic("x.cbz")}, {}},
                      FolderListing{"/y", 1, {comic("y.cbz")}, {}}},
                {});
    // Reads the comics from `from`, which is included, up to `to`, which is not. An empty bound
    // leaves that end open.
    const auto read = [&](const std::string& library, const std::string& from, const std::string& to) {
        std::vector<std::string> paths;
        index.EachComicInWalkOrder(
            library,
            [&](const IndexedComicView& comic) {
                paths.push_back(std::string(comic.path));
                return true;
            },
            from, to);
        return paths;
    };
    // The split for /l/a is written as two adjacent literals because "\12" in one would be read as
    // a single octal escape. For /l the folders run a/1, a/2, a, b, c/1, c, "c b", so a cut at b
    // leaves three folders before it and four after, followed by /l itself.
    struct Case {
        std::string library;
        size_t atLeast;
        std::string split;
    } const cases[] = {
        {"/l", 1, "\1l\1b"}, // seven folders below, three of them in "a"
        {"/l", 8, ""},        // too few to be worth a second reader
        {"/l/a", 1, "\1l\1a\1" "2"},
        {"/", 1, "\1y"},     // a library at the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library + " at least " + std::to_string(c.atLeast));
        // An empty split means that the walk should be read in one piece.
        const std::string split = index.WalkSplit(c.library, c.atLeast);
        EXPECT_EQ(c.split, split);
        if (split.empty())
            continue;
        std::vector<std::string> halves = read(c.library, "", split);
        EXPECT_FALSE(halves.empty());
        const std::vector<std::string> second = read(c.library, split, "");
        EXPECT_FALSE(second.empty());
        halves.insert(halves.end(), second.begin(), second.end());
        // Joined, the halves must equal the unbounded walk: a comic at the cut may be neither
        // missing nor read twice.
        EXPECT_EQ(read(c.library, "", ""), halves);
    }
    // The key of /l/b is "\1l\1b\2", just above the bound, so its comic opens the second half. The
    // library's own r.cbz has the key "\1l\2" and closes it.
    EXPECT_EQ((std::vector<std::string>{"/l/b/b.cbz", "/l/c/1/c1.cbz", "/l/c/c.cbz", "/l/c b/cb.cbz", "/l/r.cbz"}),
              read("/l", "\1l\1b", ""));
    // A library that was never applied has nothing to cut.
    EXPECT_EQ("", index.WalkSplit("/other", 1));
    // With both bounds set, the key must still serve as a range in the walk index, so that each
    // half is read in order without sorting.
    const std::string detail = QueryPlan(temp.File("index.sqlite"),
                                         "SELECT path FROM comics WHERE library='/l' AND "
                                         "replace(rtrim(folder, '/'), '/', char(1)) || char(2)>='' AND "
                                         "replace(rtrim(folder, '/'), '/', char(1)) || char(2)<'x' "
                                         "ORDER BY replace(rtrim(folder, '/'), '/', char(1)) || char(2), path");
    EXPECT_NE(std::string::npos, detail.find("comics_in_walk_order")) << detail;
    EXPECT_EQ(std::string::npos, detail.find("TEMP B-TREE")) << detail;
}

// Pages count from 0 and a comic is in progress while its page is below pages - 1. With 20 pages,
// page 4 is in progress and page 19 is the last one. d.cbz and e.cbz are never opened and must not
// appear.
TEST(LibraryIndex, ComicsInProgressComeNewestFirstWithoutFinishedOrUnopenedOnes) {
    TestSupport::TempDir temp;
    LibraryIndex index(temp.File("index.sqlite"));
    index.Apply("/l", {FolderListing{"/l", 1,
                                     {{"a.cbz", 1, 1, Zip}, {"b.cbz", 1, 1, Zip}, {"c.cbz", 1, 1, Zip},
                                      {"d.cbz", 1, 1, Zip}, {"e.cbz", 1, 1, Zip}},
                                     {"n"}},
                       FolderListing{"/l/n", 1, {{"f.cbz", 1, 1, Zip}}, {}}},
                {});
    // The same comic in a library nested in the first one is listed once.
    index.Apply("/l/n", {FolderListing{"/l/n", 1, {{"f.cbz", 1, 1, Zip}}, {}}}, {});
    // These calls follow each other within moments, yet their times must differ. On a tie the
    // order would fall back to the path and put c.cbz before n/f.cbz, where the list below expects
    // the reverse.
    index.SetReading("/l/a.cbz", 3, 20);
    index.SetReading("/l/b.cbz", 19, 20); // finished
    index.SetReading("/l/c.cbz", 0, 0);   // page count not known yet
    // SetReading is given a path and no library, so it reaches this comic's row in both /l and
    // /l/n.
    index.SetReading("/l/n/f.cbz", 5, 9);
    index.SetReading("/l/a.cbz", 4, 20); // read again: newest
    EXPECT_EQ((std::vector<std::string>{"/l/a.cbz", "/l/n/f.cbz", "/l/c.cbz"}),
              Paths(index.InProgress({"/l", "/l/n"}, 10)));
    // The limit applies to the sorted list, so it is the oldest entry, c.cbz, that drops out.
    EXPECT_EQ((std::vector<std::string>{"/l/a.cbz", "/l/n/f.cbz"}), Paths(index.InProgress({"/l", "/l/n"}, 2)));
    EXPECT_LT(0, index.InProgress({"/l"}, 1)[0].readAt);
    // Only the libraries asked for: one no longer registered is left out.
    EXPECT_EQ((std::vector<std::string>{"/l/n/f.cbz"}), Paths(index.InProgress({"/l/n"}, 10)));
    EXPECT_TRUE(index.InProgress({}, 10).empty());
}

TEST(LibraryIndex, AVersionTwoFileGainsTheReadingTimeKeepingItsRows) {
    TestSupport::TempDir temp;
    const std::string file = temp.File("index.sqlite");
    {
        LibraryIndex index(file);
        index.Apply("/l", {FolderListing{"/l", 1, {{"a.cbz", 1, 1, Zip}}, {}}}, {});
        // AdoptPages sets a page without a reading time. That leaves the comic in the state a
        // version 2 file could hold.
        index.AdoptPages({{"/l/a.cbz", 2}});
    }
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The index has to be dropped first: SQLite refuses to drop a column that an index still
        // uses.
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                          "DROP INDEX comics_in_progress; ALTER TABLE comics DROP COLUMN read_at; "
                                          "PRAGMA user_version=2;",
                                          nullptr, nullptr, nullptr));
        sqlite3_close(db);
    }
    std::vector<std::string> log;
    LibraryIndex index(file, [&](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(1u, index.InProgress({"/l"}, 5).size());
    EXPECT_EQ(2, index.InProgress({"/l"}, 5)[0].rememberedPage);
    // 0 stands for a reading time that is not known. The comic still counts as in progress, and
    // the next SetReading gives it a real time.
    EXPECT_EQ(0, index.InProgress({"/l"}, 5)[0].readAt);
    index.SetReading("/l/a.cbz", 3, 0);
    EXPECT_LT(0, index.InProgress({"/l"}, 5)[0].readAt);
}

// What the panel worked out for a row stays with the row until the row changes: a
// replaced file, new ComicInfo, or a row that changed between reading and storing.
TEST(LibraryIndex, ShownNamesStayWithUnchangedRowsOnly) {
    TestSupport::TempDir temp;
    LibraryIndex index(temp.File("index.sqlite"));
    index.Apply("/l", {FolderListing{"/l", 1, {{"a.cbz", 1, 10, Zip}, {"b.cbz", 1, 10, Zip}, {"c.cbz", 1, 10, Zip}}, {}}},
                {});
    // Reads the names back from the index on each call, in path order: a, b, c.
    const auto shownOf = [&] {
        std::vector<std::pair<std::string, std::string>> shown;
        for (const IndexedComic& comic : index.ComicsIn("/l", "/l"))
            shown.emplace_back(comic.shown, comic.searched);
        return shown;
    };
    // The (3) builds three pairs of empty strings, the state of rows nobody has named yet. The
    // extra parentheses keep the macro from splitting its argument at the comma.
    ASSERT_EQ((std::vector<std::pair<std::string, std::string>>(3)), shownOf());
    // c was read at time 9: it changed since, and keeps nothing.
    index.SetShown({{"/l/a.cbz", 10, 0, "A", "a"}, {"/l/b.cbz", 10, 0, "B", "b"}, {"/l/c.cbz", 9, 0, "C", "c"}});
    // The times decide: a.cbz and b.cbz were named for time 10, which their rows still have, while
    // the 9 given for c.cbz does not match its row.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"A", "a"}, {"B", "b"}, {"", ""}}), shownOf());

    // a saved again, b's ComicInfo read: a is a new row, b keeps its name but not its search text.
    index.Apply("/l", {FolderListing{"/l", 2, {{"a.cbz", 2, 20, Zip}, {"b.cbz", 1, 10, Zip}, {"c.cbz", 1, 10, Zip}}, {}}},
                {});
    // The Apply above lists b.cbz with the same size and time, so it remains the same row. Its new
    // metadata makes the stored search text out of date, though not the name.
    IndexedComic info;
    info.path = "/l/b.cbz";
    info.infoModified = 10;
    info.series = "Bee";
    index.SetInfo({info});
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"", ""}, {"B", ""}, {"", ""}}), shownOf());
}

TEST(LibraryIndex, AVersionThreeFileGainsShownNamesKeepingItsRows) {
    TestSupport::TempDir temp;
    const std::string file = OlderIndexFile(
        temp, "ALTER TABLE comics DROP COLUMN shown; ALTER TABLE comics DROP COLUMN searched; PRAGMA user_version=3;");
    // Stops if the file could not be turned back, as the rest would otherwise test an index that
    // needed no upgrade.
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::vector<std::string> log;
    LibraryIndex index(file, [&](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(1u, index.Comics("/l").size());
    EXPECT_EQ(2, index.Comics("/l")[0].rememberedPage);
    // The columns added by the upgrade read as empty until SetShown fills them. The time 1 used
    // below is the one OlderIndexFile listed the comic with.
    EXPECT_EQ("", index.Comics("/l")[0].shown);
    index.SetShown({{"/l/a.cbz", 1, 0, "A", "a"}});
    EXPECT_EQ("A", index.Comics("/l")[0].shown);
}

// "Continue reading" is read at every start: through the comics opened before, never
// every row of the library, in a new file as in one of version 4.
TEST(LibraryIndex, ComicsInProgressAreFoundWithoutReadingTheLibrary) {
    TestSupport::TempDir temp;
    const std::string file = OlderIndexFile(temp, "DROP INDEX comics_in_progress; PRAGMA user_version=4;");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::vector<std::string> log;
    {
        LibraryIndex index(file, [&](const std::string& line) { log.push_back(line); });
        // The comic is at page 2 of 9, and 2 is below 8, so it is in progress and the query has a
        // row to return.
        ASSERT_EQ(1u, index.InProgress({"/l"}, 10).size());
    }
    EXPECT_TRUE(log.empty());
    // The conditions keep comics that have a remembered page and whose page count is unknown or
    // whose last page is not reached. They are spelled out in full because the plan depends on
    // them.
    const std::string detail = QueryPlan(file, "SELECT path FROM comics WHERE library IN ('/l') AND remembered_page>=0 "
                                               "AND (pages<=0 OR remembered_page<pages-1) ORDER BY read_at DESC, path");
    EXPECT_NE(std::string::npos, detail.find("comics_in_progress")) << detail;
}

// Version 5 kept the tree's order, a folder's own comics first: the walk's order takes
// its place, and the old index is not left behind to slow every write.
TEST(LibraryIndex, AVersionFiveFileGetsTheWalksOrder) {
    TestSupport::TempDir temp;
    const std::string file = OlderIndexFile(temp, "DROP INDEX comics_in_walk_order; CREATE INDEX comics_in_tree_order "
                                                  "ON comics(library, replace(folder, '/', char(1)), path); "
                                                  "PRAGMA user_version=5;");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::vector<std::string> log;
    {
        LibraryIndex index(file, [&](const std::string& line) { log.push_back(line); });
        // The callback returns true for each row, so the count covers the whole walk and shows a
        // comic that is lost or delivered twice.
        int rows = 0;
        index.EachComicInWalkOrder("/l", [&](const IndexedComicView& comic) {
            EXPECT_EQ(2, comic.rememberedPage);
            return ++rows > 0;
        });
        EXPECT_EQ(1, rows);
    }
    EXPECT_TRUE(log.empty());
    const std::string detail = QueryPlan(file, "SELECT path FROM comics WHERE library='/l' "
                                               "ORDER BY replace(rtrim(folder, '/'), '/', char(1)) || char(2), path");
    EXPECT_NE(std::string::npos, detail.find("comics_in_walk_order")) << detail;
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* old = nullptr;
    // sqlite_master holds one row for each table and index of the file. A count returns a row even
    // when nothing matches, so the step must give SQLITE_ROW and the number is what tells.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name='comics_in_tree_order'", -1, &old, nullptr);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(old));
    EXPECT_EQ(0, sqlite3_column_int(old, 0));
    sqlite3_finalize(old);
    sqlite3_close(db);
}

TEST(LibraryIndex, ADamagedOrForeignFileIsMovedAsideAndRebuiltWithALogLine) {
    const auto makeGarbage = [](const std::string& file) {
        // Every SQLite file starts with a fixed header, which these repeated bytes lack.
        TestSupport::WriteFileBytes(file, std::string(8192, '\x5a'));
    };
    const auto makeFutureVersion = [](const std::string& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The table has the expected name but other columns, and the version is above those this
        // code upgrades from. Such a file must not be altered in place.
        sqlite3_exec(db, "CREATE TABLE comics(x); PRAGMA user_version=99;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    const auto makeOtherDatabase = [](const std::string& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // This is a valid database whose user_version is still 0, just like that of a new file.
        // Only the table it already holds tells it apart.
        sqlite3_exec(db, "CREATE TABLE notes(x);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    for (const auto& [name, make] : std::vector<std::pair<const char*, std::function<void(const std::string&)>>>{
             {"garbage", makeGarbage}, {"future version", makeFutureVersion}, {"other database", makeOtherDatabase}}) {
        // Each case gets its own directory, so the count of files moved aside at the end belongs
        // to that case alone.
        TestSupport::TempDir temp;
        const std::string file = temp.File("index.sqlite");
        make(file);
        std::vector<std::string> log;
        LibraryIndex index(file, [&](const std::string& line) { log.push_back(line); });
        ASSERT_TRUE(index.IsOpen()) << name;
        ASSERT_EQ(1u, log.size()) << name;
        EXPECT_NE(std::string::npos, log[0].find("moved to")) << log[0];
        // The replacement has to be a working index, not just an open one.
        index.Apply("/l", {FolderListing{"/l", 1, {{"a.cbz", 1, 1, Zip}}, {}}}, {});
        EXPECT_EQ(1u, index.Comics("/l").size()) << name;
        // rfind with position 0 matches only at the start of a name, so each file moved aside adds
        // 1. What follows the prefix is left open.
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(temp.Path()))
            aside += entry.path().filename().string().rfind("index.sqlite.damaged-", 0) == 0;
        EXPECT_EQ(1, aside) << name;
    }
}

TEST(LibraryIndex, AFileHeldByAnotherWriterIsLeftAsItIsNeverMovedAside) {
    TestSupport::TempDir temp;
    const std::string file = temp.File("index.sqlite");
    // The temporary index is closed at the end of this statement, so it holds nothing when the
    // writer asks for its lock.
    LibraryIndex(file).Apply("/l", {FolderListing{"/l", 1, {{"a.cbz", 1, 1, Zip}}, {}}}, {});
    sqlite3* writer = nullptr;
    sqlite3_open(file.c_str(), &writer);
    // In WAL mode BEGIN EXCLUSIVE alone still lets readers in, so the exclusive locking mode is
    // set as well. The update stays uncommitted while the other index tries to open.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(writer, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE comics SET pages=7;",
                                      nullptr, nullptr, nullptr));
    {
        std::vector<std::string> log;
        LibraryIndex busy(file, [&](const std::string& line) { log.push_back(line); });
        // A busy file is reported and the index stays closed. Being locked is no sign of damage.
        EXPECT_FALSE(busy.IsOpen());
        ASSERT_EQ(1u, log.size());
        EXPECT_NE(std::string::npos, log[0].find("busy")) << log[0];
    }
    // The commit and the close release the lock. Until both are done, the index below could not
    // open the file.
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("damaged")) << entry.path();
    // The writer's change is there: its log was not taken away from it.
    LibraryIndex index(file);
    ASSERT_EQ(1u, index.Comics("/l").size());
    EXPECT_EQ(7, index.Comics("/l")[0].pages);
}

TEST(LibraryIndex, TwoThreadsMeetingANewOrAnOldFileAtOnceBothUseIt) {
    // An old file: one of version 3, which both threads find needing columns.
    const auto makeOld = [](const std::string& file) {
        LibraryIndex(file).Apply("/l", {FolderListing{"/l", 1, {{"a.cbz", 1, 1, Zip}}, {}}}, {});
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The walk index is dropped too, so the upgrade has both columns and an index to put back,
        // and each thread may find part of that work already done.
        sqlite3_exec(db, "ALTER TABLE comics DROP COLUMN shown; ALTER TABLE comics DROP COLUMN searched; "
                         "DROP INDEX comics_in_walk_order; PRAGMA user_version=3;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    // The threads collide only if their timing happens to meet, hence many rounds. Even ones start
    // without a file, odd ones with an old file.
    for (int round = 0; round < 40; ++round) {
        const bool old = round % 2 == 1;
        TestSupport::TempDir temp;
        const std::string file = temp.File("index.sqlite");
        if (old)
            makeOld(file);
        // Both threads write to the one log, so each line is added under this lock.
        std::mutex guard;
        std::vector<std::string> log;
        const auto open = [&] {
            LibraryIndex index(file, [&](const std::string& line) {
                std::lock_guard<std::mutex> lock(guard);
                log.push_back(line);
            });
            EXPECT_TRUE(index.IsOpen());
        };
        // Both threads run the same closure, which refers to this round's locals. They are joined
        // before any of those is read or destroyed.
        std::thread first(open), second(open);
        first.join();
        second.join();
        // log.front() is evaluated only when the assertion fails, that is, when the log has a
        // line.
        ASSERT_TRUE(log.empty()) << (old ? "old file: " : "new file: ") << log.front();
        if (old) {
            // The row is still there exactly once, although two threads worked on the upgrade.
            EXPECT_EQ(1u, LibraryIndex(file).Comics("/l").size());
        }
    }
}

// Gives each test a fresh tree of four visible folders with five comics, next to an index that is
// still empty.
class LibraryFolderCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        _root = fs::path(_temp.Path()) / "Library";
        // notes.txt, the hidden comic and the hidden folder are there to be skipped. The others
        // cover five different extensions.
        for (const char* file : {"A.cbz", "notes.txt", ".hidden.cbz", "One/B.cb7", "One/Deep/C.pdf", "Two/D.cbr",
                                 "Two/E.cbt", ".Secret/F.cbz"})
            Write(file);
        // The link points from One/Deep back to One, so a check that followed it would go round in
        // circles. It is made before the ageing because creating it changes the time of Deep.
        fs::create_directory_symlink("..", _root / "One" / "Deep" / "loop");
        AgeAllFolders();
    }
    void Write(const std::string& relative) {
        fs::create_directories((_root / relative).parent_path());
        TestSupport::WriteFileBytes((_root / relative).string(), "pages");
    }
    // Folder times are whole seconds: set them to the past so a change now shows.
    void AgeAllFolders() {
        // The iterator does not return the folder it starts from, so the root is put in by hand.
        // is_directory looks through a link, hence the separate symlink test.
        std::vector<fs::path> folders{_root};
        for (const auto& entry : fs::recursive_directory_iterator(_root))
            if (entry.is_directory() && !entry.is_symlink())
                folders.push_back(entry.path());
        for (const fs::path& folder : folders) {
            const struct utimbuf old{1000000, 1000000};
            utime(folder.c_str(), &old);
        }
    }
    std::string Root() const { return _root.string(); }
    // Stores a check's result the way the panel does and returns what the index holds.
    std::vector<std::string> Store(const LibraryFolderCheck::Result& result) {
        // Listings and vanished folders go in together, as both describe the same check.
        _index.Apply(Root(), result.listings, result.vanished);
        std::vector<std::string> relative;
        for (const std::string& path : Paths(_index.Comics(Root())))
            relative.push_back(path.substr(Root().size() + 1));
        // Sorted here so that the expected lists do not depend on the order in which the index
        // returns its rows.
        std::sort(relative.begin(), relative.end());
        return relative;
    }

    // The order of these members matters: _index needs _temp for its file name, and being declared
    // last it is closed before the directory object is destroyed.
    TestSupport::TempDir _temp;
    fs::path _root;
    LibraryIndex _index{_temp.File("index.sqlite")};
};

TEST_F(LibraryFolderCheckTest, AFullCheckListsEveryKindSkipsHiddenAndLoopsAndAQuickOneOnlyChangedFolders) {
    // With no known folders, even a quick check has nothing to compare with and lists them all.
    const auto first = LibraryFolderCheck::Run(Root(), {}, false);
    EXPECT_EQ(4, first.foldersListed); // the library, One, One/Deep, Two
    EXPECT_EQ((std::vector<std::string>{"A.cbz", "One/B.cb7", "One/Deep/C.pdf", "Two/D.cbr", "Two/E.cbt"}), Store(first));

    // Nothing changed: one stat per folder and nothing listed.
    const auto unchanged = LibraryFolderCheck::Run(Root(), _index.Folders(Root()), false);
    EXPECT_EQ(4, unchanged.foldersStatted);
    EXPECT_EQ(0, unchanged.foldersListed);
    // Changes compares the result with the rows of the index, so an empty result means there is
    // nothing to store.
    EXPECT_FALSE(unchanged.Changes(_index.Comics(Root())));

    // A comic added, a folder with comics added, a folder removed: only the changed folders are read.
    Write("Two/G.cbz");
    Write("One/New/H.cbz");
    // Removing Deep changes the time of One, which New has changed already, so One is listed once
    // for both. Deep itself is gone and does not count as listed.
    fs::remove_all(_root / "One" / "Deep");
    const auto changed = LibraryFolderCheck::Run(Root(), _index.Folders(Root()), false);
    EXPECT_EQ(3, changed.foldersListed); // One, One/New, Two
    EXPECT_TRUE(changed.Changes(_index.Comics(Root())));
    EXPECT_EQ((std::vector<std::string>{"A.cbz", "One/B.cb7", "One/New/H.cbz", "Two/D.cbr", "Two/E.cbt", "Two/G.cbz"}),
              Store(changed));

    // A comic rewritten in place leaves its folder's time alone: only the full check sees it.
    // Folders read moments after they changed are read again by the next check.
    EXPECT_EQ(3, LibraryFolderCheck::Run(Root(), _index.Folders(Root()), false).foldersListed);
    // Setting the times back makes them differ from the stored ones as well. The next check
    // therefore lists those folders again, and storing its result gives the index the old times
    // that the later checks compare with.
    AgeAllFolders();
    Store(LibraryFolderCheck::Run(Root(), _index.Folders(Root()), false));
    // The new content is 10 bytes where the old was 5, so the full check finds a difference by
    // size even if both writes fell within the same second.
    TestSupport::WriteFileBytes((_root / "A.cbz").string(), "more pages");
    EXPECT_EQ(0, LibraryFolderCheck::Run(Root(), _index.Folders(Root()), false).foldersListed);
    const auto full = LibraryFolderCheck::Run(Root(), _index.Folders(Root()), true);
    EXPECT_TRUE(full.Changes(_index.Comics(Root())));
}

TEST_F(LibraryFolderCheckTest, AnAbsentLibraryFolderChangesNothingAndACancelledCheckStopsEarly) {
    Store(LibraryFolderCheck::Run(Root(), {}, true));
    const auto known = _index.Folders(Root());
    // Moves the whole library away, which to the check looks like a drive that is not mounted.
    fs::rename(_root, fs::path(_temp.Path()) / "Unmounted");
    // Neither kind of check may report the known folders as vanished here: storing that would
    // delete their rows, with the page each reader had reached.
    for (bool full : {false, true}) {
        const auto absent = LibraryFolderCheck::Run(Root(), known, full);
        EXPECT_TRUE(absent.rootMissing);
        EXPECT_TRUE(absent.listings.empty());
        EXPECT_TRUE(absent.vanished.empty());
    }
    // Puts the library back, as the cancelled check below needs folders to open.
    fs::rename(fs::path(_temp.Path()) / "Unmounted", _root);

    std::atomic<bool> cancel{false};
    int opened = 0;
    // The callback runs as folders are opened and sets the flag at the second one. Of the four
    // folders at least one must then remain unlisted.
    const auto cancelled = LibraryFolderCheck::Run(Root(), {}, true, &cancel, [&](const std::string&) {
        if (++opened == 2)
            cancel = true;
    });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(cancelled.foldersListed, 4);
}

} // namespace
