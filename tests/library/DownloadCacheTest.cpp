/*
 * Exercises the cache for downloaded comics on real files in temporary folders. A download gets a
 * file name derived from its address, is written to a temporary path beside its final one, and
 * enters the cache through Commit once its content fits the announced kind. Trim and
 * RemovePartials then clean the folder, with IsAbandoned deciding from a partial's name and age
 * whether its writer is done with it. SaveInto copies a cached comic into the user's own library.
 */
#include "DownloadCache.h"
#include "TempDir.h"
#include "TestArchive.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>

using Velloran::ComicMediaKind;
using Velloran::DownloadCache;
using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make them comparable
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DownloadCache, FileNamesStayInTheFolderAndFollowTheAddress) {
    // Sixteen hex digits come first, then an optional readable part, then the extension of the
    // announced kind, not that of the address: "passwd" fetched as Cbr ends in ".cbr".
    const std::regex safe("[0-9a-f]{16}(-[A-Za-z0-9_-]+)?\\.(cbz|cbr|pdf)");
    const struct {
        const char* address;
        ComicMediaKind kind;
        const char* readable;
    } cases[] = {
        {"http://catalog.example/get/Saga%201.cbz?user=me", ComicMediaKind::Cbz, "-Saga_201.cbz"},
        {"http://catalog.example/../../etc/passwd", ComicMediaKind::Cbr, "-passwd.cbr"},
        {"http://catalog.example/get/..%2F..%2F.bashrc", ComicMediaKind::Pdf, "-2F_2F.pdf"},
        {"http://catalog.example/", ComicMediaKind::Cbz, ".cbz"},
        {"http://catalog.example/a/\xc3\xa9t\xc3\xa9/", ComicMediaKind::Cbz, ".cbz"},
    };
    for (const auto& c : cases) {
        const std::string name = DownloadCache::FileName(c.address, c.kind);
        EXPECT_TRUE(std::regex_match(name, safe)) << c.address << " -> " << name;
        // Dropping the 16 digits leaves the readable part. It comes from the last path segment
        // without query and extension; a run of other characters turns into one underscore and is
        // trimmed at the start, so "..%2F..%2F" becomes "2F_2F". An address ending in a slash has
        // no readable part.
        EXPECT_EQ(name.substr(16), c.readable) << c.address;
        EXPECT_EQ(name, DownloadCache::FileName(c.address, c.kind));
    }
    // Both addresses read as "1", so the digits alone must tell them apart and have to depend on
    // the query too.
    EXPECT_NE(DownloadCache::FileName("http://catalog.example/1.cbz", ComicMediaKind::Cbz),
              DownloadCache::FileName("http://catalog.example/1.cbz?v=2", ComicMediaKind::Cbz));
    for (const char* title : {"../../evil", ".hidden", "a/b\\c", "\x01\x02", "   ", ""}) {
        const std::string name = DownloadCache::SafeName(title);
        EXPECT_EQ(name.find('/'), std::string::npos) << title;
        EXPECT_NE(name[0], '.') << title;
        EXPECT_FALSE(name.empty());
    }
    // Unlike FileName, SafeName keeps blanks, punctuation and accented letters, because its result
    // is a title people read.
    EXPECT_EQ(DownloadCache::SafeName("Saga #1: The \xc3\x89nd.cbz"), "Saga #1: The \xc3\x89nd.cbz");
}

TEST(DownloadCache, OnlyAWholeFileOfTheAnnouncedKindEntersTheCache) {
    TestSupport::TempDir dir;
    const DownloadCache cache(dir.Path(), 1 << 20);
    TestSupport::TempDir sources;
    const std::string zip = sources.File("comic.zip");
    TestSupport::WriteZip(zip, {{"1.png", "x"}});
    // An empty error text marks a case that must be accepted. ZIP content passes for both CBZ and
    // CBR, while a mismatch between an archive and a PDF is refused.
    const struct {
        const char* name;
        std::string bytes;
        ComicMediaKind kind;
        const char* error;
    } cases[] = {
        {"a CBZ", ReadFileBytes(zip), ComicMediaKind::Cbz, ""},
        {"a ZIP announced as CBR", ReadFileBytes(zip), ComicMediaKind::Cbr, ""},
        {"a login page", "<html>Please log in</html>", ComicMediaKind::Cbz,
         "The server announced a CBZ comic but sent something that is not a comic."},
        {"a ZIP announced as PDF", ReadFileBytes(zip), ComicMediaKind::Pdf, "The server announced a PDF comic but sent a ZIP archive."},
        {"a PDF announced as CBZ", "%PDF-1.4\n", ComicMediaKind::Cbz, "The server announced a CBZ comic but sent a PDF."},
        {"nothing", "", ComicMediaKind::Cbz, "The server announced a CBZ comic but sent something that is not a comic."},
    };
    for (const auto& c : cases) {
        const std::string address = std::string("http://catalog.example/") + c.name;
        const std::string final = cache.PathFor(address, c.kind);
        const std::string temporary = DownloadCache::TemporaryPathFor(final);
        // Asking twice for the same final path gives two names, so parallel downloads of one
        // address do not write into the same file. The first result must therefore be kept for the
        // write and the Commit.
        EXPECT_NE(temporary, DownloadCache::TemporaryPathFor(final));
        WriteFileBytes(temporary, c.bytes);
        std::string error;
        EXPECT_EQ(cache.Commit(temporary, final, c.kind, error), *c.error == '\0') << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // The temporary file is gone after a refusal as well as after a success, so callers have
        // nothing to clean up.
        EXPECT_FALSE(fs::exists(temporary)) << c.name;
        EXPECT_EQ(fs::exists(final), *c.error == '\0') << c.name;
    }
    // Two of the six cases are accepted, and anything left over from the other four would raise
    // the count.
    EXPECT_EQ(Names(dir.Path()).size(), 2u);
}

TEST(DownloadCache, TrimmingRemovesTheLeastRecentlyUsedButNeverPartialsOrTheKeptOne) {
    TestSupport::TempDir dir;
    const DownloadCache cache(dir.Path(), 250);
    const auto now = fs::file_time_type::clock::now();
    const char* names[] = {"oldest.cbz", "older.cbz", "newer.cbz", "newest.cbz"};
    for (int i = 0; i < 4; ++i) {
        WriteFileBytes(dir.File(names[i]), std::string(100, 'x'));
        fs::last_write_time(dir.File(names[i]), now - std::chrono::hours(10 - i));
    }
    // Past the largest process number Linux gives: its writer is surely gone.
    WriteFileBytes(dir.File("arriving.cbz.99999999-1.part"), std::string(1000, 'x'));
    const std::string ours = "ours.cbz." + std::to_string(::getpid()) + "-7.part";
    WriteFileBytes(dir.File(ours), std::string(10, 'x'));
    DownloadCache::Touch(dir.File("older.cbz"));
    // The four comics hold 400 bytes against a limit of 250. "oldest" is named as the one to keep
    // and "older" was just touched, so "newer" and "newest" go, leaving 200. The 1000 bytes of the
    // partial do not count, or "older" would have had to go too.
    cache.Trim(dir.File("oldest.cbz"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"arriving.cbz.99999999-1.part", "older.cbz", "oldest.cbz", ours}));
    // Another client of this process may be writing its partial right now.
    cache.RemovePartials();
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"older.cbz", "oldest.cbz", ours}));
}

TEST(DownloadCache, APartialIsAbandonedOnlyWhenItsWriterIsGoneOrItIsADayOld) {
    // The current time is passed in, so a fixed value makes the ages exact.
    const std::time_t now = 1'800'000'000;
    const std::string own = std::to_string(::getpid());
    // The digits between the last dot and the dash are the writer's process number. A running
    // writer protects its partial for a limited time: after two days even our own counts as
    // abandoned. A partial without a readable number has no known writer and is given up at once,
    // while a name without ".part" is not a partial at all.
    const struct {
        std::string name;
        std::time_t age;
        bool abandoned;
    } cases[] = {
        {"a.cbz." + own + "-3.part", 60, false},
        {"a.cbz." + own + "-3.part", 2 * 24 * 3600, true},
        {"a.cbz.1-3.part", 60, false}, // a process that runs (init)
        {"a.cbz.99999999-3.part", 60, true},
        {"a.cbz.part", 60, true},
        {"a.cbz.x-3.part", 60, true},
        {"a.cbz", 60, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadCache::IsAbandoned(c.name, now - c.age, now), c.abandoned) << c.name << " " << c.age;
}

TEST(DownloadCache, SavingIntoALibraryNeverReplacesAFile) {
    TestSupport::TempDir library;
    TestSupport::TempDir sources;
    WriteFileBytes(sources.File("cached.cbz"), "new comic");
    WriteFileBytes(library.File("Saga.cbz"), "the collector's own copy");
    std::string error;
    const std::string first = DownloadCache::SaveInto(sources.File("cached.cbz"), library.Path(), "Saga.cbz", error);
    EXPECT_EQ(first, library.File("Saga (2).cbz"));
    EXPECT_EQ(error, "");
    // Saving from the same source again works because the first call copied the cached file
    // instead of moving it. With "Saga.cbz" and "Saga (2).cbz" taken, the counter goes on to 3.
    const std::string second = DownloadCache::SaveInto(sources.File("cached.cbz"), library.Path(), "Saga.cbz", error);
    EXPECT_EQ(second, library.File("Saga (3).cbz"));
    EXPECT_EQ(ReadFileBytes(library.File("Saga.cbz")), "the collector's own copy");
    EXPECT_EQ(ReadFileBytes(second), "new comic");
    // Folder parts of the suggested name are dropped, so the copy lands directly in the library.
    EXPECT_EQ(DownloadCache::SaveInto(sources.File("cached.cbz"), library.Path(), "../../escape.cbz", error),
              library.File("escape.cbz"));

    EXPECT_EQ(DownloadCache::SaveInto(sources.File("cached.cbz"), library.File("missing"), "x.cbz", error), "");
    EXPECT_NE(error.find("could not be copied into"), std::string::npos) << error;
    EXPECT_EQ(DownloadCache::SaveInto(sources.File("gone.cbz"), library.Path(), "y.cbz", error), "");
    // The failed saves leave nothing behind: neither "x.cbz" nor an empty "y.cbz" shows up.
    EXPECT_EQ(Names(library.Path()), (std::vector<std::string>{"Saga (2).cbz", "Saga (3).cbz", "Saga.cbz", "escape.cbz"}));
}
