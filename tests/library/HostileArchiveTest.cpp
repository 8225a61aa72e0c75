// Archives that lie about their entries, built here by patching the headers of
// small real archives. ZIP and RAR cases sit side by side in one table.
#include "ComicFile.h"
#include "EncryptedComicException.h"
#include "FileFormatException.h"
#include "FileFormatMinizipException.h"
#include "TempDir.h"
#include "TestArchive.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

using namespace Velloran;
using TestSupport::ArchiveEntry;
using TestSupport::Bytes;
using TestSupport::FixturePath;
using TestSupport::TempDir;

namespace {

// Bitwise CRC32 with the reflected polynomial, the checksum that RAR headers carry. RAR 5 headers
// store the full value and RAR 4 headers its low 16 bits, so both resealing helpers go through
// here.
std::uint32_t Crc32(const char* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes in place, lowest byte first, as ZIP and RAR store numbers: 0x7FFFFFF0
// becomes F0 FF FF 7F. The string must already reach offset + 3; nothing is appended.
void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void Put16(std::string& bytes, std::size_t offset, std::uint32_t value) {
    bytes[offset] = static_cast<char>(value & 0xff);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xff);
}

// The casts stop bytes above 127 from being sign-extended before they are joined. Bytes 2C 01 give
// 0x2C | 0x01 << 8 = 300.
unsigned Get16(const std::string& bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8;
}

// --- ZIP: local and central records of one entry -------------------------------

struct ZipRecords {
    // Offsets of the two record signatures. They stay npos when the name is not found, and the
    // helpers below add to them directly, so those must be given a name that the archive holds.
    std::size_t local = std::string::npos;
    std::size_t central = std::string::npos;
};

// Finds the local and central records of the entry called name; occurrence counts from zero among
// entries of that name. The stored name length is compared too, so "page.jpg" does not match a
// longer name that starts the same way.
ZipRecords FindZipEntry(const std::string& zip, const std::string& name, int occurrence = 0) {
    ZipRecords found;
    int locals = 0, centrals = 0;
    // The name starts 30 bytes into a local header and its length is at 26. The counter comes last
    // in the condition, so it moves only when the name and length have matched.
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
        if (zip.compare(at + 30, name.size(), name) == 0 && Get16(zip, at + 26) == name.size() && locals++ == occurrence)
            found.local = at;
    // The same search over the central directory, where the fixed part is 46 bytes long and the
    // name length is at 28.
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        if (zip.compare(at + 46, name.size(), name) == 0 && Get16(zip, at + 28) == name.size() &&
            centrals++ == occurrence)
            found.central = at;
    return found;
}

// Both records must agree, or minizip refuses the entry before reading it.
void SetZipUncompressedSize(std::string& zip, const std::string& name, std::uint32_t size) {
    const ZipRecords entry = FindZipEntry(zip, name);
    // The uncompressed size is at 22 in the local header and at 24 in the central one. The packed
    // size and the CRC are left as they were, so the claimed length is the one false statement.
    Put32(zip, entry.local + 22, size);
    Put32(zip, entry.central + 24, size);
}

// The data follows the fixed 30 bytes, the name and the extra field. The lengths come from the
// local header because its extra field may differ from the central one. For "page.jpg" with no
// extra field that is local + 30 + 8.
std::size_t ZipDataOffset(const std::string& zip, const std::string& name) {
    const std::size_t local = FindZipEntry(zip, name).local;
    return local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
}

// --- RAR 4: fixed-width headers, checked by the low half of a CRC32 ------------

std::size_t FindRar4FileHeader(const std::string& rar, const std::string& name) {
    std::size_t at = 7; // after the marker block
    // Each block opens with seven bytes: a CRC (2), the type (1), flags (2) and the header size
    // (2). The condition makes sure those can be read before the flags and size are taken.
    while (at + 7 <= rar.size()) {
        const unsigned flags = Get16(rar, at + 3);
        const unsigned size = Get16(rar, at + 5);
        std::uint64_t data = 0;
        if (static_cast<unsigned char>(rar[at + 2]) == 0x74) {
            if (rar.compare(at + 32, name.size(), name) == 0 && Get16(rar, at + 26) == name.size())
                return at;
            // A file block is followed by its packed data, whose 32-bit length is at 7. The walk
            // has to step over it to reach the next header. The top byte is widened before the
            // shift so that it cannot turn negative.
            data = static_cast<unsigned char>(rar[at + 7]) | static_cast<unsigned char>(rar[at + 8]) << 8 |
                   static_cast<unsigned char>(rar[at + 9]) << 16 |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(rar[at + 10])) << 24;
        } else if (flags & 0x8000) {
            data = static_cast<unsigned char>(rar[at + 7]) | static_cast<unsigned char>(rar[at + 8]) << 8;
        }
        at += size + data;
    }
    return std::string::npos;
}

// Writes a false unpacked size at offset 11, then recomputes the header checksum. The checksum
// covers the header without its own two bytes, hence the start at 2 and the size less 2. The order
// matters: sealed before the change, the header would be rejected as corrupt and the size never
// put to the test.
void SetRar4UnpackedSize(std::string& rar, const std::string& name, std::uint32_t size) {
    const std::size_t header = FindRar4FileHeader(rar, name);
    Put32(rar, header + 11, size);
    Put16(rar, header, Crc32(rar.data() + header + 2, Get16(rar, header + 5) - 2) & 0xffff);
}

// --- RAR 5: variable-length fields, each header checked by a CRC32 -------------

std::uint64_t ReadVint(const std::string& bytes, std::size_t& at) {
    // Seven bits per byte, lowest group first; a set top bit means another byte follows. The
    // offset is moved past the field, so successive calls read successive fields. Bytes 88 27 give
    // 8 + (39 << 7) = 5000.
    std::uint64_t value = 0;
    for (int shift = 0; at < bytes.size(); shift += 7) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

// Positions of one file header inside the archive string. The patches in these tests overwrite
// bytes without changing lengths, so offsets gathered before a patch still hold after it.
struct Rar5FileHeader {
    std::size_t start = 0;           // of the CRC
    std::size_t end = 0;             // of the header
    std::size_t compressionInfo = 0; // offset of that field
    std::size_t name = 0;            // offset of the name
    std::size_t extra = 0;           // offset of the extra area (its end is `end`)
};

// Walks the blocks that follow the 8-byte signature and returns the file headers in archive order,
// so index 1 is the second entry stored. Other block types are stepped over. It reads plain
// headers, so the archive's header area must not be encrypted.
std::vector<Rar5FileHeader> Rar5FileHeaders(const std::string& rar) {
    std::vector<Rar5FileHeader> headers;
    std::size_t at = 8;
    while (at + 4 < rar.size()) {
        Rar5FileHeader header;
        header.start = at;
        std::size_t field = at + 4;
        const std::uint64_t size = ReadVint(rar, field);
        // The size counts from just after the size field itself, which is where ReadVint has left
        // the offset.
        header.end = field + size;
        const std::uint64_t type = ReadVint(rar, field);
        const std::uint64_t flags = ReadVint(rar, field);
        // The extra size and the data size are present only when flags 1 and 2 announce them, and
        // in this order. Reading an absent one would shift every later field.
        const std::uint64_t extraSize = flags & 1 ? ReadVint(rar, field) : 0;
        // The extra area is the tail of the header, so it is located by counting back from the
        // end.
        header.extra = header.end - extraSize;
        const std::uint64_t data = flags & 2 ? ReadVint(rar, field) : 0;
        if (type == 2) {
            const std::uint64_t fileFlags = ReadVint(rar, field);
            ReadVint(rar, field); // unpacked size
            ReadVint(rar, field); // attributes
            // The modification time and the data CRC are plain four-byte numbers, each present
            // only if its flag is set. With both present, the compression field starts eight bytes
            // further on.
            field += (fileFlags & 2 ? 4 : 0) + (fileFlags & 4 ? 4 : 0);
            header.compressionInfo = field;
            ReadVint(rar, field);
            ReadVint(rar, field); // host
            ReadVint(rar, field); // name length
            header.name = field;
            headers.push_back(header);
        }
        at = header.end + data;
    }
    return headers;
}

// Must follow any change to a header, or the entry would be refused for its checksum and not for
// the lie under test. The CRC covers everything after its own four bytes, from the size field to
// the end of the header.
void ResealRar5Header(std::string& rar, const Rar5FileHeader& header) {
    Put32(rar, header.start, Crc32(rar.data() + header.start + 4, header.end - header.start - 4));
}

// Rewrites the dictionary bits of the compression information in place, keeping the
// field's length.
void SetRar5DictionaryShift(std::string& rar, const Rar5FileHeader& header, unsigned shift) {
    std::size_t at = header.compressionInfo;
    // The dictionary size is 128 KiB shifted left by bits 10 to 13, so a shift of 14 claims 2 GiB.
    // ReadVint also moves the offset to the end of the field, which bounds the loop below.
    const std::uint64_t value = (ReadVint(rar, at) & ~(std::uint64_t{0xf} << 10)) | (std::uint64_t{shift} << 10);
    std::uint64_t rest = value;
    // Writes the value back over the same number of bytes, with the continuation bit on all but
    // the last. The field must already take at least two bytes, since one byte has no room for
    // bits 10 to 13.
    for (std::size_t i = header.compressionInfo; i < at; ++i, rest >>= 7)
        rar[i] = static_cast<char>((rest & 0x7f) | (i + 1 < at ? 0x80 : 0));
    ResealRar5Header(rar, header);
}

// Offset of the key derivation count in the entry's encryption record (extra
// record type 1: version, flags, then the count).
std::size_t Rar5KeyDerivationCount(const std::string& rar, const Rar5FileHeader& header) {
    std::size_t at = header.extra;
    while (at < header.end) {
        const std::uint64_t size = ReadVint(rar, at);
        // A record's size counts from after its size field, so the next record is located before
        // the type is read and moves the offset.
        const std::size_t next = at + size;
        if (ReadVint(rar, at) == 1) {
            ReadVint(rar, at); // version
            ReadVint(rar, at); // flags
            return at;
        }
        at = next;
    }
    // Reached when the entry has no encryption record, as in an archive made without a password.
    return std::string::npos;
}

// --- The cases ------------------------------------------------------------------

enum class Outcome { Damaged, Encrypted, Read };

// What reading `name` (or page `page` when not negative) does.
Outcome ReadOutcome(const ComicFile& comic, const std::string& name, std::string* bytes) {
    // Reads into a local buffer; the caller's string is set only when the read succeeds.
    VByteArray out;
    try {
        comic.GetFile(name.c_str(), out);
    } catch (const EncryptedComicException&) {
        return Outcome::Encrypted;
    } catch (const FileException&) {
        // Damage means FileException or a type derived from it. Another exception, such as
        // std::bad_alloc from trusting a huge size, passes through and fails the test.
        return Outcome::Damaged;
    }
    *bytes = Bytes(out);
    return Outcome::Read;
}

// Repeatable filler: the same size and seed give the same bytes, so a test can rebuild what it
// expects instead of keeping it. With seed 2, byte 8 is (1048 + 34 + 1) % 256 = 59. The i / 7 term
// keeps the pattern from repeating every 256 bytes.
std::string Noise(std::size_t size, int seed) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 17 + i / 7) % 256);
    return bytes;
}

struct HostileCase {
    // Shown in the trace when a case fails, since the cases run in one loop.
    const char* what;
    // Writes the archive into the folder and returns its path.
    std::function<std::string(const TempDir&)> make;
    // The entry to read, which need not be the one that was patched.
    std::string entry;
    Outcome expected;
};

// Writes a real two-page ZIP, lets patch change its bytes in memory and writes the result back
// over it. The page is the same Noise(1000, 2) in the stored and deflated forms, so one expected
// value serves both.
std::string PatchedZip(const TempDir& dir, bool compress, const std::function<void(std::string&)>& patch) {
    const std::string path = dir.File(compress ? "deflated.cbz" : "stored.cbz");
    TestSupport::WriteZip(path, {{"cover.jpg", Noise(1000, 1)}, {"page.jpg", Noise(1000, 2)}}, compress);
    std::string bytes = TestSupport::ReadFileBytes(path);
    patch(bytes);
    TestSupport::WriteFileBytes(path, bytes);
    return path;
}

// Starts from a ready-made RAR 4 fixture. The fixture is only read; the patched copy goes into the
// temporary folder.
std::string PatchedRar4(const TempDir& dir, const std::function<void(std::string&)>& patch) {
    const std::string path = dir.File("stored4.cbr");
    std::string bytes = TestSupport::ReadFileBytes(FixturePath("rar-stream_single.rar"));
    patch(bytes);
    TestSupport::WriteFileBytes(path, bytes);
    return path;
}

// Like PatchedZip, but for RAR 5. The options are switches of the rar program: -m0 stores, -m3
// compresses, -s makes the archive solid and -p sets a password.
std::string PatchedRar5(const TempDir& dir, const std::vector<std::string>& options,
                        const std::function<void(std::string&)>& patch) {
    const std::string path = dir.File("comic5.cbr");
    TestSupport::WriteRar(path, {{"cover.jpg", Noise(1000, 1)}, {"page.jpg", Noise(1000, 2)}}, options);
    std::string bytes = TestSupport::ReadFileBytes(path);
    patch(bytes);
    TestSupport::WriteFileBytes(path, bytes);
    return path;
}

} // namespace

TEST(HostileArchive, EntriesThatLieAboutTheirDataAreRefused) {
    // 16 bytes short of 2 GiB, so it is still positive as a signed 32-bit number and cannot be
    // turned away merely for being negative.
    const std::uint32_t twoGiB = 0x7FFFFFF0u;
    // One byte past the limit, narrowed because the size fields being patched are 32 bits wide.
    const std::uint32_t overCap = static_cast<std::uint32_t>(ComicFile::MaximumEntryBytes) + 1;
    // Changes one byte in the middle of the 1000 stored bytes. The headers and lengths stay valid,
    // so the data CRC is what gives it away. XOR with a non-zero value cannot leave the byte as it
    // was.
    const auto flipZipByte = [](std::string& zip) { zip[ZipDataOffset(zip, "page.jpg") + 500] ^= 0x20; };
    // The false sizes 10 and 5000 lie on either side of the pages' real 1000 bytes, covering data
    // that runs over and data that runs short. In the solid RAR case entry 0 is patched and
    // page.jpg is read, because unpacking a solid entry goes through those before it. The
    // untouched cases show that the patching route itself does no damage.
    const HostileCase cases[] = {
        {"zip claims 2 GiB", [&](const TempDir& d) { return PatchedZip(d, false, [&](std::string& z) { SetZipUncompressedSize(z, "page.jpg", twoGiB); }); }, "page.jpg", Outcome::Damaged},
        {"rar4 claims 2 GiB", [&](const TempDir& d) { return PatchedRar4(d, [&](std::string& r) { SetRar4UnpackedSize(r, "single.txt", twoGiB); }); }, "single.txt", Outcome::Damaged},
        {"zip over the page cap", [&](const TempDir& d) { return PatchedZip(d, true, [&](std::string& z) { SetZipUncompressedSize(z, "page.jpg", overCap); }); }, "page.jpg", Outcome::Damaged},
        {"rar4 over the page cap", [&](const TempDir& d) { return PatchedRar4(d, [&](std::string& r) { SetRar4UnpackedSize(r, "single.txt", overCap); }); }, "single.txt", Outcome::Damaged},
        {"zip stored byte changed", [&](const TempDir& d) { return PatchedZip(d, false, flipZipByte); }, "page.jpg", Outcome::Damaged},
        {"zip deflated byte changed", [&](const TempDir& d) { return PatchedZip(d, true, [](std::string& z) { z[ZipDataOffset(z, "page.jpg") + 20] ^= 0x20; }); }, "page.jpg", Outcome::Damaged},
        {"rar5 stored byte changed", [&](const TempDir& d) { return PatchedRar5(d, {"-m0"}, [](std::string& r) { r.at(r.find(Noise(1000, 2)) + 500) ^= 0x20; }); }, "page.jpg", Outcome::Damaged},
        {"zip stored claims 10", [&](const TempDir& d) { return PatchedZip(d, false, [](std::string& z) { SetZipUncompressedSize(z, "page.jpg", 10); }); }, "page.jpg", Outcome::Damaged},
        {"zip deflated claims 10", [&](const TempDir& d) { return PatchedZip(d, true, [](std::string& z) { SetZipUncompressedSize(z, "page.jpg", 10); }); }, "page.jpg", Outcome::Damaged},
        {"rar4 claims 10", [&](const TempDir& d) { return PatchedRar4(d, [](std::string& r) { SetRar4UnpackedSize(r, "single.txt", 10); }); }, "single.txt", Outcome::Damaged},
        {"zip stored claims 5000", [&](const TempDir& d) { return PatchedZip(d, false, [](std::string& z) { SetZipUncompressedSize(z, "page.jpg", 5000); }); }, "page.jpg", Outcome::Damaged},
        {"zip deflated claims 5000", [&](const TempDir& d) { return PatchedZip(d, true, [](std::string& z) { SetZipUncompressedSize(z, "page.jpg", 5000); }); }, "page.jpg", Outcome::Damaged},
        {"rar4 claims 5000", [&](const TempDir& d) { return PatchedRar4(d, [](std::string& r) { SetRar4UnpackedSize(r, "single.txt", 5000); }); }, "single.txt", Outcome::Damaged},
        {"rar5 declares a 2 GiB dictionary", [&](const TempDir& d) { return PatchedRar5(d, {"-m3"}, [](std::string& r) { SetRar5DictionaryShift(r, Rar5FileHeaders(r).at(1), 14); }); }, "page.jpg", Outcome::Damaged},
        {"rar5 solid, earlier entry declares 2 GiB", [&](const TempDir& d) { return PatchedRar5(d, {"-m3", "-s"}, [](std::string& r) { SetRar5DictionaryShift(r, Rar5FileHeaders(r).at(0), 14); }); }, "page.jpg", Outcome::Damaged},
        {"zip encrypted stored entry", [&](const TempDir& d) {
             const std::string path = d.File("locked.cbz");
             TestSupport::WriteFileBytes(d.File("page.jpg"), Noise(1000, 2));
             // Run from inside the folder so the entry is named plainly "page.jpg". The check is
             // EXPECT because ASSERT cannot be used in a function that returns a value. The comic
             // is given no password later, so the read must report encryption, not damage.
             EXPECT_EQ(TestSupport::RunProgram({"zip", "-q", "-0", "-P", "secret", path, "page.jpg"}, d.Path()), 0);
             return path; }, "page.jpg", Outcome::Encrypted},
        {"zip untouched", [&](const TempDir& d) { return PatchedZip(d, true, [](std::string&) {}); }, "page.jpg", Outcome::Read},
        {"rar5 untouched", [&](const TempDir& d) { return PatchedRar5(d, {"-m3", "-s"}, [](std::string&) {}); }, "page.jpg", Outcome::Read},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        // A fresh folder for each case, since several of them write a file of the same name.
        TempDir dir;
        // Opening has to work even for the patched archives; the false claim should come out when
        // the entry is read.
        std::unique_ptr<ComicFile> comic = TestSupport::Open(hostile.make(dir));
        std::string bytes;
        EXPECT_EQ(ReadOutcome(*comic, hostile.entry, &bytes), hostile.expected);
        if (hostile.expected == Outcome::Read) {
            EXPECT_EQ(bytes, Noise(1000, 2));
        }
    }
}

// A lying entry is refused through the library's own error types, never as the
// generic catch-all.
TEST(HostileArchive, OversizedClaimsUseTheFormatErrors) {
    TempDir dir;
    std::unique_ptr<ComicFile> rar = TestSupport::Open(PatchedRar4(dir, [](std::string& r) {
        SetRar4UnpackedSize(r, "single.txt", 0x7FFFFFF0u);
    }));
    // Known contents, shared by both reads below, to show that a refused read leaves the caller's
    // buffer alone.
    VByteArray out("keep", 4);
    EXPECT_THROW(rar->GetFile("single.txt", out), FileFormatException);
    EXPECT_EQ(Bytes(out), "keep");

    std::unique_ptr<ComicFile> zip = TestSupport::Open(PatchedZip(dir, false, [](std::string& z) {
        SetZipUncompressedSize(z, "page.jpg", 0x7FFFFFF0u);
    }));
    try {
        zip->GetFile("page.jpg", out);
        // Records the failure without leaving the test, so the buffer is still checked below.
        ADD_FAILURE() << "read";
    } catch (const FileFormatMinizipException& e) {
        EXPECT_STREQ(e.what(), "The file could not be read.");
    }
    EXPECT_EQ(Bytes(out), "keep");
}

TEST(HostileArchive, FoldersAreNeverPagesAndDuplicateNamesReadTheirOwnEntries) {
    TempDir dir;
    // ZIP: a folder entry named like an image, and two entries with one name.
    const std::string zip = dir.File("odd.cbz");
    // The trailing slash makes the first entry a folder despite its image extension. The cover is
    // written last, so archive order and page order differ.
    TestSupport::WriteZip(zip, {{"extras.png/", ""}, {"p.jpg", "first"}, {"p.jpg", "second"}, {"a.jpg", "cover"}});
    // RAR: a real folder entry named extras.png, and a second entry renamed to the
    // first one's name (same length, header resealed).
    const std::string staging = dir.File("stage");
    std::filesystem::create_directories(staging + "/extras.png");
    TestSupport::WriteFileBytes(staging + "/extras.png/inner.txt", "text");
    TestSupport::WriteFileBytes(staging + "/p.jpg", "first");
    TestSupport::WriteFileBytes(staging + "/q.jpg", "second");
    TestSupport::WriteFileBytes(staging + "/a.jpg", "cover");
    const std::string rar = dir.File("odd.cbr");
    // A folder cannot hold two files of one name, so the second is packed as q.jpg and renamed
    // inside the archive afterwards.
    ASSERT_EQ(TestSupport::RunProgram({"rar", "a", "-idq", "-r", rar, "extras.png", "p.jpg", "q.jpg", "a.jpg"}, staging),
              0);
    std::string bytes = TestSupport::ReadFileBytes(rar);
    bool renamed = false;
    for (const Rar5FileHeader& header : Rar5FileHeaders(bytes))
        if (bytes.compare(header.name, 5, "q.jpg") == 0) {
            // One letter is replaced by another, so no length or offset changes and only the
            // header checksum has to be redone.
            bytes[header.name] = 'p';
            ResealRar5Header(bytes, header);
            renamed = true;
        }
    // Without this, an archive in which q.jpg was not found would go on to fail further down for a
    // misleading reason.
    ASSERT_TRUE(renamed);
    TestSupport::WriteFileBytes(rar, bytes);

    for (const std::string& path : {zip, rar}) {
        SCOPED_TRACE(path);
        std::unique_ptr<ComicFile> comic = TestSupport::Open(path);
        // Sorted by name, with the folder and the text file left out and the repeated name listed
        // twice.
        EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"a.jpg", "p.jpg", "p.jpg"}));
        std::vector<std::string> pages;
        // Pages are read by index. If a page were looked up by its name, both p.jpg pages would
        // give "first".
        for (int page = 0; page < comic->NumberOfPages(); ++page) {
            VByteArray out;
            comic->GetPage(page, out);
            pages.push_back(Bytes(out));
        }
        EXPECT_EQ(pages, (std::vector<std::string>{"cover", "first", "second"}));
        VByteArray byName;
        // A name alone cannot tell the two entries apart, so the first one stored is expected.
        comic->GetFile("p.jpg", byName);
        EXPECT_EQ(Bytes(byName), "first");
    }
}

// Given a malformed encryption record the RAR library decrypts with a key it never
// set up (found by fuzzing); with the password given such an entry must be refused
// before the library sees it. Each patch hits the record of every entry: the count
// above the maximum, the flags running on into the next fields, an unknown version.
TEST(HostileArchive, MalformedEncryptionRecordsAreRefusedBeforeDecrypting) {
    // The offsets rely on the version and the flags taking one byte each: -1 is then the flags
    // byte and -2 the version.
    const struct {
        const char* what;
        int offset; // from the key derivation count
        char value;
    } patches[] = {{"count 40", 0, 40}, {"flags run on", -1, '\x81'}, {"version 1", -2, 1}};
    for (const auto& patch : patches)
        for (const std::vector<std::string>& options : {std::vector<std::string>{"-psecret"}, {"-psecret", "-s"}}) {
            SCOPED_TRACE(std::string(patch.what) + (options.size() > 1 ? ", solid" : ""));
            TempDir dir;
            const std::string path = PatchedRar5(dir, options, [&](std::string& r) {
                for (const Rar5FileHeader& header : Rar5FileHeaders(r)) {
                    const std::size_t count = Rar5KeyDerivationCount(r, header);
                    ASSERT_NE(count, std::string::npos);
                    // In 0x81 the continuation bit is set, so the flags field swallows the count
                    // byte after it and the fields behind it are read out of place.
                    r[count + patch.offset] = patch.value;
                    ResealRar5Header(r, header);
                }
            });
            // Built by hand so that the password is in place before Initialize runs.
            std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
            comic->SetPassword("secret");
            comic->Initialize(Velloran::PageOrderNatural);
            ASSERT_EQ(comic->NumberOfPages(), 2);
            // The later page goes first: in the solid archive it depends on the entry before it,
            // and nothing has been unpacked yet at that point.
            for (int page : {1, 0}) {
                // Damaged, not a password question: the password is right.
                EXPECT_EQ(TestSupport::FileFailure([&] {
                              VByteArray out;
                              comic->GetPage(page, out);
                          }),
                          "The archive is corrupted.")
                    << page;
            }
        }
}
