#include "CbrComicFile.h"
#include "ComicFile.h"
#include "EncryptedComicException.h"
#include "FileException.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "UnrarDll.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Velloran;
using TestSupport::Bytes;
using TestSupport::FileFailure;
using TestSupport::Open;
using TestSupport::ArchiveEntry;
using TestSupport::FixturePath;
using TestSupport::TempDir;

namespace {


std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}


std::string Read(const ComicFile& comic, const std::string& name) {
    VByteArray out;
    comic.ReadFile(name.c_str(), out);
    return Bytes(out);
}


std::string PageBytes(int page) {
    std::string bytes("\x89PNG\0page", 9);
    for (int i = 0; i < 300 + page * 50; ++i)
        bytes += static_cast<char>((i * (page + 3)) % 251);
    return bytes;
}

std::vector<ArchiveEntry> Pages(int count) {
    std::vector<ArchiveEntry> entries;
    for (int i = count; i >= 1; --i)
        entries.push_back({"pages/p" + std::to_string(i) + ".jpg", PageBytes(i)});
    entries.push_back({"ComicInfo.xml", "<ComicInfo/>"});
    return entries;
}

// A RAR 5 archive with no entries: signature, main header, end header.
std::string EmptyRar5() {
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    for (const std::string& header : {std::string("\x03\x01\x00\x00", 4), std::string("\x03\x05\x00\x00", 4)}) {
        const std::uint32_t crc = Crc32(header);
        for (int shift = 0; shift < 32; shift += 8)
            archive += static_cast<char>((crc >> shift) & 0xff);
        archive += header;
    }
    return archive;
}

} // namespace

TEST(UnrarInterface, LibraryVersionAndRecordLayoutMatchRealArchives) {
    EXPECT_GE(RARGetDllVersion(), 8);

    TempDir dir;
    const std::string path = dir.File("layout.rar");
    TestSupport::WriteRar(path, {{"big.bin", std::string(70000, 'b')}, {"folder/small.jpg", "12345"}});
    UnrarOpenRecord open;
    std::memset(&open, 0, sizeof(open));
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    open.archiveName = name.data();
    open.openMode = UnrarOpenList;
    void* handle = RAROpenArchiveEx(&open);
    ASSERT_EQ(open.openResult, 0u);
    ASSERT_NE(handle, nullptr);
    std::unique_ptr<UnrarHeaderRecord> header(new UnrarHeaderRecord);
    std::memset(header.get(), 0, sizeof(*header));
    std::vector<std::pair<std::wstring, unsigned>> seen;
    const std::time_t now = std::time(nullptr);
    while (RARReadHeaderEx(handle, header.get()) == 0) {
        seen.emplace_back(header->fileNameWide, header->unpackedSize);
        EXPECT_EQ(header->unpackedSizeHigh, 0u);
        // The modification time lies past the pointer fields, so it shows the packing is right.
        const std::uint64_t fileTime =
            (static_cast<std::uint64_t>(header->modificationTimeHigh) << 32) | header->modificationTimeLow;
        const long long unixTime = static_cast<long long>(fileTime / 10000000u) - 11644473600LL;
        EXPECT_LT(std::llabs(unixTime - static_cast<long long>(now)), 600);
        ASSERT_EQ(RARProcessFile(handle, UnrarSkip, nullptr, nullptr), 0);
    }
    RARCloseArchive(handle);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, unsigned>>{{L"big.bin", 70000u}, {L"folder/small.jpg", 5u}}));
}

TEST(CbrComicFile, ReadsEveryPageOfNormalSolidAndStoredArchives) {
    TempDir dir;
    const std::vector<ArchiveEntry> entries = Pages(6);
    const std::vector<std::vector<std::string>> variants = {{}, {"-s"}, {"-m0"}, {"-s", "-m5", "-md128k"}};
    for (std::size_t v = 0; v < variants.size(); ++v) {
        SCOPED_TRACE(v);
        const std::string path = dir.File("comic" + std::to_string(v) + ".cbr");
        TestSupport::WriteRar(path, entries, variants[v]);
        std::unique_ptr<ComicFile> comic = Open(path);
        EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"pages/p1.jpg", "pages/p2.jpg", "pages/p3.jpg",
                                                                "pages/p4.jpg", "pages/p5.jpg", "pages/p6.jpg"}));
        EXPECT_TRUE(comic->NonImageList().empty());
        // Read out of order, so a solid archive has to unpack earlier entries again.
        for (int page : {6, 1, 4, 4, 2}) {
            VByteArray out("stale content longer than nothing", 33);
            comic->GetFile(("pages/p" + std::to_string(page) + ".jpg").c_str(), out);
            EXPECT_EQ(Bytes(out), PageBytes(page)) << page;
        }
        VByteArray information;
        EXPECT_TRUE(comic->GetComicInformation(information));
        EXPECT_EQ(Bytes(information), "<ComicInfo/>");
    }
}

TEST(CbrComicFile, MissingEntryLeavesTheBufferAsItWas) {
    TempDir dir;
    const std::string path = dir.File("case.rar");
    TestSupport::WriteRar(path, {{"Page1.JPG", "content"}});
    std::unique_ptr<ComicFile> comic = Open(path);
    for (const char* name : {"page1.jpg", "Page1.JPG ", "", "nothing"}) {
        VByteArray out("keep", 4);
        comic->GetFile(name, out);
        EXPECT_EQ(Bytes(out), "keep") << name;
    }
    EXPECT_EQ(Read(*comic, "Page1.JPG"), "content");
}

TEST(CbrComicFile, ArchiveWithoutEntriesListsNothing) {
    TempDir dir;
    const std::string path = dir.File("empty.cbr");
    TestSupport::WriteFileBytes(path, EmptyRar5());
    std::unique_ptr<ComicFile> comic = Open(path);
    EXPECT_TRUE(comic->GetFileList().empty());
    EXPECT_EQ(comic->NumberOfPages(), 0);
}

TEST(CbrComicFile, UnreadableArchivesAreReportedAsSuch) {
    TempDir dir;
    // A ZIP named .cbr is read as the ZIP it is (content decides the reader).
    const std::string garbage = dir.File("garbage.rar");
    TestSupport::WriteFileBytes(garbage, std::string(3000, 'R'));
    const std::string folder = dir.File("folder.rar");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {garbage, folder, dir.File("missing.cbr")}) {
        std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
        EXPECT_EQ(FileFailure([&] { comic->Initialize(Velloran::PageOrderNatural); }), "The archive could not be read.") << path;
        EXPECT_EQ(FileFailure([&] { Read(*comic, "p.jpg"); }), "The archive could not be read.") << path;
    }
}

// The library itself handles archive paths of up to 2047 bytes; our name field
// holds 4096, and longer paths must be refused before they are copied into it.
TEST(CbrComicFile, LongPathsWorkUpToTheLibraryLimitAndFourKilobytesAreRefused) {
    TempDir dir;
    const std::string archive = TestSupport::ReadFileBytes(FixturePath("afl-doc_small_archive.rar"));
    std::string folder = dir.Path();
    while (folder.size() + 1 + 200 + 1 + 10 < 4095) {
        folder += "/" + std::string(200, 'd');
        std::filesystem::create_directory(folder);
    }
    const auto pathOfLength = [&](std::size_t length) {
        std::string path = folder.substr(0, folder.find('/', length - 200 - 10));
        path += "/" + std::string(length - path.size() - 5, 'f') + ".cbr";
        EXPECT_EQ(path.size(), length);
        if (length < 4096) // the system refuses longer paths itself
            TestSupport::WriteFileBytes(path, archive);
        return path;
    };
    std::unique_ptr<ComicFile> comic = Open(pathOfLength(2047));
    EXPECT_EQ(comic->GetFileList(), std::vector<std::string>{"limerick"});
    EXPECT_EQ(Read(*comic, "limerick").size(), 191u);

    for (std::size_t length : {4095u, 4096u, 4097u}) {
        std::unique_ptr<ComicFile> refused(ComicFile::CreateComicFile(pathOfLength(length).c_str()));
        EXPECT_EQ(FileFailure([&] { refused->Initialize(Velloran::PageOrderNatural); }), "The archive could not be read.") << length;
        EXPECT_EQ(FileFailure([&] { Read(*refused, "limerick"); }), "The archive could not be read.") << length;
    }
}

TEST(CbrComicFile, ReadsTheRar4FixturesExactly) {
    const struct {
        const char* file;
        std::vector<std::string> names;
        std::vector<std::pair<std::size_t, std::uint32_t>> sizesAndCrcs;
    } fixtures[] = {
        {"afl-doc_small_archive.rar", {"limerick"}, {{191, 0xF0C14F39}}},
        {"unrar-js_test.rar", {"testContent/hello.txt", "testContent/pug.jpg"}, {{40, 0x9BBF0D0D}, {34830, 0xCF1CB0A7}}},
        {"rar-stream_single.rar", {"single.txt"}, {{1890, 0x0C261428}}},
        {"rar-stream_single-splitted.rar",
         {"splitted1.txt", "splitted2.txt", "splitted3.txt"},
         {{357, 0x915C189D}, {464, 0x81DAD870}, {354, 0x2DB455EB}}},
        {"unrar-promise_example.rar",
         {"example/foo/bar.txt", "example/hoge.txt", "example/empty", "example/foo", "example"},
         {{6, 0x9EF61F95}, {8, 0xF58CA4F2}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        std::unique_ptr<ComicFile> comic = Open(FixturePath(fixture.file));
        ASSERT_EQ(comic->GetFileList(), fixture.names);
        for (std::size_t i = 0; i < fixture.names.size(); ++i) {
            const std::string bytes = Read(*comic, fixture.names[i]);
            EXPECT_EQ(bytes.size(), fixture.sizesAndCrcs[i].first) << fixture.names[i];
            EXPECT_EQ(Crc32(bytes), fixture.sizesAndCrcs[i].second) << fixture.names[i];
        }
    }
}

TEST(CbrComicFile, UnicodeNamesComeOutAsUtf8WhateverTheLocale) {
    const std::string text = "\xe3\x83\x87\xe3\x82\xa3\xe3\x83\xac\xe3\x82\xaf\xe3\x83\x88\xe3\x83\xaa";
    const std::string file = text + "/\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x95\xe3\x82\xa1"
                                    "\xe3\x82\xa4\xe3\x83\xab.txt";
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale))
            continue;
        SCOPED_TRACE(locale);
        std::unique_ptr<ComicFile> comic = Open(FixturePath("unrar-promise_CP932.rar"));
        EXPECT_EQ(comic->GetFileList(), (std::vector<std::string>{file, text}));
        const std::string bytes = Read(*comic, file);
        EXPECT_EQ(bytes.size(), 41u);
        EXPECT_EQ(Crc32(bytes), 0x01140DFEu);
    }
    std::setlocale(LC_ALL, previous.c_str());

    TempDir dir;
    const std::string path = dir.File("names.cbr");
    const std::string accented = "\xc3\x89t\xc3\xa9/\xf0\x9f\x93\x96 01.png";
    TestSupport::WriteRar(path, {{accented, "emoji page"}});
    std::unique_ptr<ComicFile> comic = Open(path);
    EXPECT_EQ(comic->ImageList(), std::vector<std::string>{accented});
    EXPECT_EQ(Read(*comic, accented), "emoji page");
}

TEST(CbrComicFile, FirstVolumeListsAndReadsItsCompleteEntries) {
    // The only entry continues into the next volume: nothing complete is left.
    std::unique_ptr<ComicFile> spanning = Open(FixturePath("rar-stream_multi.rar"));
    EXPECT_TRUE(spanning->GetFileList().empty());
    VByteArray out("keep", 4);
    spanning->GetFile("multi.txt", out);
    EXPECT_EQ(Bytes(out), "keep");

    // This first volume ends between entries: both of its entries are whole.
    std::unique_ptr<ComicFile> first = Open(FixturePath("rar-stream_multi-splitted.rar"));
    EXPECT_EQ(first->GetFileList(), (std::vector<std::string>{"splitted1.txt", "splitted2.txt"}));
    EXPECT_EQ(Crc32(Read(*first, "splitted2.txt")), 0x81DAD870u);
    EXPECT_EQ(Crc32(Read(*first, "splitted1.txt")), 0x915C189Du);
}

// Encrypted archives read with the right password, and otherwise fail as encrypted;
// nothing may wait for a password. The work runs in a child whose standard input is
// a pipe that never delivers, so a prompt on it would hang and be caught by the
// time limit.
TEST(CbrComicFile, EncryptedArchivesReadWithTheirPasswordAndNeverWait) {
    TempDir dir;
    const std::vector<ArchiveEntry> entries = {{"p1.jpg", PageBytes(1)}, {"p2.jpg", PageBytes(2)}};
    const std::string headers = dir.File("headers.cbr");
    const std::string data = dir.File("data.cbr");
    const std::string solid = dir.File("solid.cbr");
    TestSupport::WriteRar(headers, entries, {"-hpsecret"});
    TestSupport::WriteRar(data, entries, {"-psecret"});
    TestSupport::WriteRar(solid, entries, {"-psecret", "-s"});

    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input[0], 0);
        close(input[1]);
        int failures = 0;
        const auto check = [&failures](bool good, const std::string& what) {
            if (!good) {
                std::fprintf(stderr, "failed: %s\n", what.c_str());
                ++failures;
            }
        };
        // What reading every page with this password does: "read", "encrypted" or another failure.
        const auto outcome = [](const std::string& path, const std::string& password) -> std::string {
            try {
                std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
                comic->SetPassword(password);
                comic->Initialize(Velloran::PageOrderNatural);
                if (comic->NumberOfPages() != 2 && path.find("example") == std::string::npos)
                    return "pages " + std::to_string(comic->NumberOfPages());
                for (int page = 0; page < comic->NumberOfPages(); ++page) {
                    VByteArray out;
                    comic->GetPage(page, out);
                    if (Bytes(out) != PageBytes(page + 1))
                        return "wrong bytes";
                }
                for (const std::string& name : comic->GetFileList()) {
                    VByteArray out;
                    comic->GetFile(name.c_str(), out);
                }
                return "read";
            } catch (const EncryptedComicException&) {
                return "encrypted";
            } catch (const std::exception& e) {
                return e.what();
            }
        };
        for (const std::string& path : {headers, data, solid}) {
            check(outcome(path, "") == "encrypted", path + " without password: " + outcome(path, ""));
            check(outcome(path, "wrong") == "encrypted", path + " wrong password: " + outcome(path, "wrong"));
            check(outcome(path, "secret") == "read", path + " right password: " + outcome(path, "secret"));
        }
        const std::string fixture = FixturePath("unrar-promise_example-encrypted.rar");
        check(outcome(fixture, "") == "encrypted", "fixture without password: " + outcome(fixture, ""));
        check(outcome(fixture, "wrong") == "encrypted", "fixture wrong password: " + outcome(fixture, "wrong"));
        check(outcome(fixture, "password") == "read", "fixture right password: " + outcome(fixture, "password"));
        std::unique_ptr<ComicFile> listed(ComicFile::CreateComicFile(fixture.c_str()));
        listed->SetPassword("password");
        check(listed->GetFileList().size() == 5, "fixture entries");
        _exit(failures);
    }
    close(input[0]);
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(input[1]);
    ASSERT_NE(done, 0) << "waited for a password";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CallbackProc, CopiesDataWithinTheBufferAndRefusesEverythingElse) {
    char buffer[8];
    std::memset(buffer, '.', sizeof(buffer));
    RarWriteCursor cursor = {buffer, buffer + 6};
    const long user = reinterpret_cast<long>(&cursor);
    const char* data = "abcdefgh";
    EXPECT_EQ(CallbackProc(UnrarMessageProcessData, user, reinterpret_cast<long>(data), 4), 1);
    EXPECT_EQ(CallbackProc(UnrarMessageProcessData, user, reinterpret_cast<long>(data), 0), 1);
    // Three more bytes would pass the end: the operation is aborted, nothing written.
    EXPECT_EQ(CallbackProc(UnrarMessageProcessData, user, reinterpret_cast<long>(data + 4), 3), -1);
    EXPECT_EQ(CallbackProc(UnrarMessageProcessData, user, reinterpret_cast<long>(data + 4), 2), 1);
    EXPECT_EQ(std::string(buffer, 8), "abcdef..");
    EXPECT_EQ(cursor.next, buffer + 6);

    const struct {
        unsigned message;
        int result;
    } others[] = {{UnrarMessageChangeVolume, -1},
                  {UnrarMessageNeedPassword, -1},
                  {UnrarMessageChangeVolumeWide, 1},
                  {UnrarMessageNeedPasswordWide, 1},
                  {77, 1}};
    for (const auto& other : others)
        EXPECT_EQ(CallbackProc(other.message, user, 0, 0), other.result) << other.message;
    EXPECT_EQ(cursor.next, buffer + 6);

    RarWriteCursor nowhere = {nullptr, nullptr};
    EXPECT_EQ(CallbackProc(UnrarMessageProcessData, reinterpret_cast<long>(&nowhere), reinterpret_cast<long>(data), 1),
              -1);
}

// A later volume of a split set, opened alone or with its set beside it: the entry
// continued from an earlier volume is never handed out cut short as if whole.
TEST(CbrComicFile, AnEntryContinuedFromAnEarlierVolumeIsNeverReadCutShort) {
    TempDir dir;
    std::string big(60000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919u) >> 3);
    const std::vector<ArchiveEntry> entries = {{"p1.jpg", big}, {"p2.jpg", "second"}, {"p3.jpg", "third"}};
    TestSupport::WriteRar(dir.File("set.rar"), entries, {"-m0", "-v25k"});
    const std::string last = dir.File("set.part3.rar");
    ASSERT_TRUE(std::filesystem::exists(last));

    for (const bool alone : {false, true}) {
        if (alone) {
            std::filesystem::remove(dir.File("set.part1.rar"));
            std::filesystem::remove(dir.File("set.part2.rar"));
        }
        std::unique_ptr<ComicFile> comic = Open(last);
        EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"p2.jpg", "p3.jpg"})) << "alone " << alone;
        EXPECT_EQ(Read(*comic, "p3.jpg"), "third");
        EXPECT_EQ(Read(*comic, "p2.jpg"), "second");
        VByteArray out("keep", 4);
        comic->GetFile("p1.jpg", out);
        EXPECT_EQ(Bytes(out), "keep");
    }
}
