/*
 * Packs one small set of pages as ZIP, RAR, 7z and tar and checks that the reader is chosen from
 * the file's bytes, with the extension used only when the bytes tell nothing. Pack writes the
 * fixture, Open gives a comic, and ExpectPages compares its listing and contents with the same
 * Pages table. Tests that need files make their own temporary folder, so a name such as locked.cbz
 * can repeat between them. Remembered passwords live outside the comic objects, keyed by path, so
 * they are set before a comic is opened and forgotten afterwards.
 */
#include "ArchiveComicFile.h"
#include "ArchiveSignature.h"
#include "CbrComicFile.h"
#include "CbzComicFile.h"
#include "ComicFile.h"
#include "ComicOpenCheck.h"
#include "ComicPasswords.h"
#include "EncryptedComicException.h"
#include "TempDir.h"
#include "TestArchive.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Velloran;
using TestSupport::ArchiveEntry;
using TestSupport::Bytes;
using TestSupport::Open;
using TestSupport::TempDir;

namespace {

// Unpadded names, a folder, and bytes with zeros and high bytes in them.
const std::vector<ArchiveEntry> Pages = {
    {"story/10.jpg", std::string("\xff\xd8\x00ten", 6)},
    {"story/2.png", std::string("\x89PNG\x00two", 8)},
    {"story/1.webp", "RIFF\x01one"},
    {"notes.txt", "not a page"},
};
// Natural order compares the digits as numbers, so 2 comes before 10, where plain text order would
// put 10 first. notes.txt is absent because only images count as pages.
const std::vector<std::string> ExpectedPages = {"story/1.webp", "story/2.png", "story/10.jpg"};

enum class Packer { Zip, Rar, SevenZip, Tar };

// ZIP and RAR are written by the test helpers, while 7z and tar name the command-line tools 7zz
// and bsdtar. The -f in -cf takes the archive's path as its next argument, so it has to stay last
// in its list.
void Pack(Packer packer, const std::string& path, const std::vector<ArchiveEntry>& entries) {
    switch (packer) {
    case Packer::Zip:
        TestSupport::WriteZip(path, entries);
        break;
    case Packer::Rar:
        TestSupport::WriteRar(path, entries);
        break;
    case Packer::SevenZip:
        TestSupport::WriteWithTool(path, entries, {"7zz", "a", "-bd", "-bso0", "-y"});
        break;
    case Packer::Tar:
        TestSupport::WriteWithTool(path, entries, {"bsdtar", "-cf"});
        break;
    }
}

// The loop runs over Pages, not over the listing, so notes.txt is read back too although it is no
// page. A failed ASSERT_EQ leaves only this helper; the calling test carries on.
void ExpectPages(ComicFile& comic) {
    ASSERT_EQ(comic.ImageList(), ExpectedPages);
    for (const ArchiveEntry& entry : Pages) {
        VByteArray out;
        comic.GetFile(entry.name.c_str(), out);
        EXPECT_EQ(Bytes(out), entry.bytes) << entry.name;
    }
}

} // namespace

TEST(ArchiveSignature, RecognisesContainersByTheirFirstBytes) {
    std::string tar(512, '\0');
    // A tar has no signature at its start: the mark sits at offset 257 of the 512-byte header
    // block, so a head shorter than 257 + 6 = 263 bytes could not show it. The explicit length 6
    // keeps the closing NUL.
    tar.replace(257, 6, std::string("ustar\0", 6));
    // Heads with NUL bytes carry an explicit length, since a bare literal would end at the first
    // NUL. The second ZIP case is an archive without entries, just a 4 + 18 = 22 byte end record.
    // The two Rar! cases are the older 7-byte signature and the 8-byte one of RAR 5; four bytes
    // alone are not enough.
    const struct {
        std::string head;
        ArchiveSignature::Kind kind;
    } cases[] = {
        {std::string("PK\x03\x04", 4), ArchiveSignature::Zip},
        {std::string("PK\x05\x06", 4) + std::string(18, '\0'), ArchiveSignature::Zip},
        {std::string("Rar!\x1a\x07\x00", 7), ArchiveSignature::Rar},
        {std::string("Rar!\x1a\x07\x01\x00", 8), ArchiveSignature::Rar},
        {"7z\xbc\xaf\x27\x1c", ArchiveSignature::SevenZip},
        {"%PDF-1.7\n", ArchiveSignature::Pdf},
        {tar, ArchiveSignature::Tar},
        {"PK", ArchiveSignature::Unknown},
        {"Rar!", ArchiveSignature::Unknown},
        {"plain text", ArchiveSignature::Unknown},
        {"", ArchiveSignature::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveSignature::DetectHead(c.head), c.kind) << c.head;
}

TEST(ArchiveKind, ContentDecidesTheReaderWhateverTheExtension) {
    TempDir dir;
    const struct {
        Packer packer;
        const char* name;
        int kind;
    } cases[] = {
        {Packer::Rar, "rar-named.cbz", ComicFile::ComicFileTypeRar},
        {Packer::Zip, "zip-named.cbr", ComicFile::ComicFileTypeZip},
        {Packer::SevenZip, "comic.cb7", ComicFile::ComicFileTypeSevenZip},
        {Packer::SevenZip, "seven.7z", ComicFile::ComicFileTypeSevenZip},
        {Packer::Tar, "comic.cbt", ComicFile::ComicFileTypeTar},
        {Packer::Tar, "tar-named.cbz", ComicFile::ComicFileTypeTar},
        {Packer::SevenZip, "seven-named.cbr", ComicFile::ComicFileTypeSevenZip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        Pack(c.packer, path, Pages);
        EXPECT_EQ(ComicFile::DetectFileType(path), c.kind);
        std::unique_ptr<ComicFile> comic = Open(path);
        ExpectPages(*comic);
        VByteArray title;
        comic->GetTitleImage(title);
        // The title image is the first page in reading order, story/1.webp, which is third in the
        // archive.
        EXPECT_EQ(Bytes(title), Pages[2].bytes);
    }
}

TEST(ArchiveKind, UnknownContentFallsBackToTheExtension) {
    TempDir dir;
    TestSupport::WriteFileBytes(dir.File("text.cbz"), "just some text, no archive");
    TestSupport::WriteFileBytes(dir.File("text.cb7"), "just some text, no archive");
    TestSupport::WriteFileBytes(dir.File("text.txt"), "just some text, no archive");
    EXPECT_EQ(ComicFile::DetectFileType(dir.File("text.cbz")), ComicFile::ComicFileTypeZip);
    // missing.cbt is never written: a file that cannot be read is classified by its name instead
    // of failing.
    EXPECT_EQ(ComicFile::DetectFileType(dir.File("missing.cbt")), ComicFile::ComicFileTypeTar);
    EXPECT_EQ(ComicFile::DetectFileType(dir.File("text.txt")), ComicFile::ComicFileTypeUnknown);
    std::unique_ptr<ComicFile> zip(ComicFile::CreateComicFile(dir.File("text.cbz").c_str()));
    EXPECT_NE(dynamic_cast<CbzComicFile*>(zip.get()), nullptr);
    std::unique_ptr<ComicFile> sevenZip(ComicFile::CreateComicFile(dir.File("text.cb7").c_str()));
    // Creating the reader succeeds on plain text; the failure comes only when Initialize reads the
    // archive.
    EXPECT_EQ(TestSupport::FileFailure([&] { sevenZip->Initialize(Velloran::PageOrderNatural); }), "The archive could not be read.");

    // A ZIP behind a stub (self-extracting) is still found by its directory at the end.
    const std::string zipPath = dir.File("plain.zip");
    TestSupport::WriteZip(zipPath, Pages);
    // The .cbr name matters: falling back to the extension would give RAR, so a ZIP result can
    // only come from the content behind the 4096 stub bytes.
    TestSupport::WriteFileBytes(dir.File("stub.cbr"), std::string(4096, 'M') + TestSupport::ReadFileBytes(zipPath));
    EXPECT_EQ(ComicFile::DetectFileType(dir.File("stub.cbr")), ComicFile::ComicFileTypeZip);
}

// The kinds are written as plain numbers, so renumbering the constants fails here. 7Z and TAR show
// that case is ignored, and epub stands for an extension with no reader.
TEST(ArchiveKind, ClassifiesTheNewExtensions) {
    const struct {
        const char* extension;
        int kind;
    } cases[] = {{"cb7", 3}, {"7Z", 3}, {"cbt", 4}, {"TAR", 4}, {"pdf", 5}, {"cbz", 0}, {"cbr", 1}, {"epub", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ComicFile::ClassifyFileExtension(c.extension), c.kind) << c.extension;
}

TEST(ArchiveComicFile, MissingEntriesAndDamageAreReportedLikeTheOtherReaders) {
    TempDir dir;
    const std::string path = dir.File("comic.cbt");
    Pack(Packer::Tar, path, Pages);
    std::unique_ptr<ComicFile> comic = Open(path);
    // The buffer starts filled to show that asking for a missing entry neither throws nor touches
    // what the caller passed in.
    VByteArray out("kept", 4);
    comic->GetFile("no/such.jpg", out);
    EXPECT_EQ(Bytes(out), "kept");

    // Cut inside the second member's data: listing or reading it must fail.
    const std::string bytes = TestSupport::ReadFileBytes(path);
    // Tar is laid out in 512-byte blocks, so 1100 bytes end partway through the third one (1024 to
    // 1535).
    TestSupport::WriteFileBytes(path, bytes.substr(0, 1100));
    // FileFailure gives "no exception" when the call succeeds. Listing and reading share one call
    // because either may be the step that notices the damage.
    EXPECT_NE(TestSupport::FileFailure([&] {
                  comic->Initialize(Velloran::PageOrderNatural);
                  for (const std::string& name : comic->ImageList())
                      comic->GetFile(name.c_str(), out);
              }),
              "no exception");
}

TEST(ArchiveComicFile, ReadsEncryptedZipEntriesWithTheRememberedPassword) {
    TempDir dir;
    const std::string path = dir.File("locked.cbz");
    TestSupport::WriteWithTool(path, Pages, {"zip", "-q", "-P", "secret"});

    // The password is stored under the path before Open, which is given nothing but the path.
    ComicPasswords::Remember(path, "secret");
    std::unique_ptr<ComicFile> comic = Open(path);
    EXPECT_NE(dynamic_cast<ArchiveComicFile*>(comic.get()), nullptr);
    ExpectPages(*comic);

    ComicPasswords::Remember(path, "wrong");
    // Remembering again replaces the password, and the comic is reopened to use it. This Open
    // stands outside the try, so a wrong password must surface when an entry is read, not on
    // opening.
    comic = Open(path);
    VByteArray out;
    try {
        comic->GetFile(ExpectedPages[0].c_str(), out);
        ADD_FAILURE() << "a wrong password read the page";
    } catch (const EncryptedComicException& e) {
        EXPECT_STREQ(e.what(), "Wrong password.");
    }
    // Removes the shared entry so that it does not outlast the test; a path with no password then
    // gives an empty string.
    ComicPasswords::Forget(path);
    EXPECT_EQ(ComicPasswords::Find(path), "");
}

// Opening a comic asks for a password only where a page may be locked: a ZIP's listing
// tells, so an open one is not read a page ahead for it.
TEST(ArchiveComicFile, ZipListingTellsWhetherPagesAreLocked) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> tool;
        bool locked;
    };
    const Case cases[] = {
        {"open.cbz", {"zip", "-q"}, false},
        {"locked.cbz", {"zip", "-q", "-P", "secret"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        TestSupport::WriteWithTool(path, Pages, c.tool);
        std::unique_ptr<ComicFile> comic = Open(path);
        // No password is remembered here, so a locked ZIP must still open and report its state.
        EXPECT_EQ(comic->MayHoldLockedEntries(), c.locked);
    }
}

TEST(ComicOpenCheck, NamesWhyAComicCannotBeOpened) {
    TempDir dir;
    TestSupport::WriteZip(dir.File("good.cbz"), Pages);
    TestSupport::WriteFileBytes(dir.File("empty.cbz"), "");
    TestSupport::WriteFileBytes(dir.File("text.cbz"), "a letter, not a comic");
    std::filesystem::create_directories(dir.File("folder.cbz"));
    TestSupport::WriteZip(dir.File("locked.cbz"), Pages);
    std::filesystem::permissions(dir.File("locked.cbz"), std::filesystem::perms::none);
    // Root reads files whatever their permission bits say, so the locked file opens without an
    // error there, as in some containers.
    const bool runsAsRoot = ::geteuid() == 0;

    // An empty file and a missing one have messages of their own, while a folder with a comic's
    // name is reported like any other content that is no archive.
    const struct {
        const char* name;
        const char* failure;
    } cases[] = {
        {"good.cbz", "no exception"},
        {"empty.cbz", "The file is empty."},
        {"text.cbz", "This is not a comic archive."},
        {"folder.cbz", "This is not a comic archive."},
        {"missing.cbz", "The file no longer exists."},
        {"locked.cbz", runsAsRoot ? "no exception" : "Permission denied."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestSupport::FileFailure([&] { ComicOpenCheck::Check(dir.File(c.name)); }), c.failure) << c.name;
    std::filesystem::permissions(dir.File("locked.cbz"), std::filesystem::perms::owner_all);
}
