// Comics whose archive needs ZIP64 records: an entry past 4 GiB, and entries that
// start past 4 GiB. The big entry is a hole in a sparse file, so the test costs a
// few kilobytes of disk and no time to write.

#include "ComicFile.h"
#include "ComicTesting.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace TestSupport;

namespace {

// That is 4,831,838,208 bytes, more than a 32-bit field can hold, so both this entry's size and
// the offsets of the entries after it need 64 bits.
const std::uint64_t BigSize = 4608ULL << 20; // 4.5 GiB of zeros
// In a 32-bit size or offset field this value says that the real one is in the ZIP64 data.
const std::uint32_t Escape32 = 0xFFFFFFFFu;

// ZIP numbers are little-endian whatever the host, so bytes are appended one at a time, low byte
// first: 0x0102 becomes 02 01. Bits above the low 16 are dropped silently.
void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t Crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// CRC of `size` zero bytes, combined from one block's.
std::uint32_t ZeroCrc(std::uint64_t size) {
    // Only one block is ever hashed. crc32_combine64 then derives the CRC of two joined runs from
    // their CRCs and the second run's length, so 4.5 GiB takes 4608 cheap steps.
    const std::string block(1 << 20, '\0');
    const uLong blockCrc = Crc(block);
    uLong crc = 0;
    // The size must be a multiple of the 1 MiB block: `left` is unsigned, and a smaller remainder
    // would wrap around instead of reaching 0.
    for (std::uint64_t left = size; left > 0; left -= block.size())
        crc = crc32_combine64(crc, blockCrc, static_cast<z_off64_t>(block.size()));
    return static_cast<std::uint32_t>(crc);
}

// One archive member, described by its name and either real bytes or a count of zeros. The writer
// fills in the offset and CRC during its first pass, and the directory pass reads them back.
struct StoredEntry {
    std::string name;
    std::string bytes;        // content, unless `zeros` is set
    std::uint64_t zeros = 0;  // content: this many zero bytes, left as a hole
    std::uint64_t offset = 0; // of the local header, filled while writing
    std::uint32_t crc = 0;

    std::uint64_t Size() const { return zeros ? zeros : bytes.size(); }
    // The comparison includes equality because 0xFFFFFFFF is itself the marker and cannot stand
    // for a plain size. Inside this struct the name hides the constant BigSize.
    bool BigSize() const { return Size() >= Escape32; }
    bool BigOffset() const { return offset >= Escape32; }
};

// Stored entries, the way writers past 4 GiB record them: sizes and offsets that
// do not fit 32 bits go to the ZIP64 extra field, and the directory's end goes to
// the ZIP64 end records.
void WriteSparseZip64(const std::string& path, std::vector<StoredEntry>& entries) {
    std::fstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
    std::uint64_t position = 0;
    for (StoredEntry& entry : entries) {
        // The directory loop needs these two values later, which is why the entries are taken by
        // non-const reference.
        entry.offset = position;
        entry.crc = entry.zeros ? ZeroCrc(entry.zeros) : Crc(entry.bytes);
        std::string extra;
        if (entry.BigSize()) {
            // The extra field is a tag, a byte length and then the data: two 8-byte sizes, 16
            // bytes in all. The original and compressed sizes are equal because nothing is
            // compressed.
            Put16(extra, 1);
            Put16(extra, 16);
            Put64(extra, entry.Size());
            Put64(extra, entry.Size());
        }
        std::string header;
        Put32(header, 0x04034b50);
        Put16(header, entry.BigSize() ? 45 : 20);
        Put16(header, 0);
        Put16(header, 0); // stored
        Put32(header, 0);
        Put32(header, entry.crc);
        Put32(header, entry.BigSize() ? Escape32 : static_cast<std::uint32_t>(entry.Size()));
        Put32(header, entry.BigSize() ? Escape32 : static_cast<std::uint32_t>(entry.Size()));
        Put16(header, static_cast<std::uint32_t>(entry.name.size()));
        Put16(header, static_cast<std::uint32_t>(extra.size()));
        header += entry.name + extra;
        // After the zero-filled entry this seeks beyond the end of what was written, and the next
        // write leaves the skipped range as a hole.
        file.seekp(static_cast<std::streamoff>(position));
        file.write(header.data(), static_cast<std::streamsize>(header.size()));
        file.write(entry.bytes.data(), static_cast<std::streamsize>(entry.bytes.size()));
        // Advances by the declared size, not by the bytes written. The first entry takes 30 + 6 +
        // 16 = 52 bytes, so the big one starts at 52. Its header takes 30 + 8 + 20 = 58, and the
        // next entry starts at 4,831,838,318.
        position += header.size() + entry.Size();
    }

    const std::uint64_t directoryStart = position;
    std::string directory;
    for (const StoredEntry& entry : entries) {
        std::string extra;
        if (entry.BigSize() || entry.BigOffset()) {
            // Only values whose 32-bit field holds the marker are listed, sizes before offset,
            // since a reader matches them by order. The big entry starts at 52 and lists just its
            // sizes (16 bytes), while the two pages after it list just an offset (8 bytes).
            std::string values;
            if (entry.BigSize()) {
                Put64(values, entry.Size());
                Put64(values, entry.Size());
            }
            if (entry.BigOffset())
                Put64(values, entry.offset);
            Put16(extra, 1);
            Put16(extra, static_cast<std::uint32_t>(values.size()));
            extra += values;
        }
        Put32(directory, 0x02014b50);
        Put16(directory, 45);
        Put16(directory, 45);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, entry.crc);
        Put32(directory, entry.BigSize() ? Escape32 : static_cast<std::uint32_t>(entry.Size()));
        Put32(directory, entry.BigSize() ? Escape32 : static_cast<std::uint32_t>(entry.Size()));
        Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
        Put16(directory, static_cast<std::uint32_t>(extra.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, entry.BigOffset() ? Escape32 : static_cast<std::uint32_t>(entry.offset));
        directory += entry.name + extra;
    }
    // Taken before the end records join the same string, because the directory's recorded size
    // must not include them.
    const std::uint64_t endStart = directoryStart + directory.size();
    Put32(directory, 0x06064b50);
    // Counts the bytes of this record that follow the field itself: 2 + 2 + 4 + 4 + 8 * 4 = 44.
    // Adding a field below means changing it.
    Put64(directory, 44);
    Put16(directory, 45);
    Put16(directory, 45);
    Put32(directory, 0);
    Put32(directory, 0);
    Put64(directory, entries.size());
    Put64(directory, entries.size());
    Put64(directory, endStart - directoryStart);
    Put64(directory, directoryStart);
    Put32(directory, 0x07064b50);
    Put32(directory, 0);
    // The locator points at the ZIP64 end record, so a reader that starts from the file's end can
    // step back to it.
    Put64(directory, endStart);
    Put32(directory, 1);
    Put32(directory, 0x06054b50);
    Put16(directory, 0);
    Put16(directory, 0);
    // Counts, size and offset all carry their markers here, which leaves the ZIP64 end record as
    // the only source of the real values.
    Put16(directory, 0xFFFF);
    Put16(directory, 0xFFFF);
    Put32(directory, Escape32);
    Put32(directory, Escape32);
    Put16(directory, 0);
    file.seekp(static_cast<std::streamoff>(directoryStart));
    file.write(directory.data(), static_cast<std::streamsize>(directory.size()));
    // Stream errors stick, so a failed open or an earlier failed write still shows at this point.
    if (!file.good())
        throw std::runtime_error("could not write " + path);
}

TEST(Zip64Archive, PagesBeforeAndAfterAnEntryPastFourGigabytesReadWhole) {
    TempDir folder;
    const std::string path = folder.File("big.cbz");
    // The big entry sits second so that one page lies before it and two start past 4 GiB. Its name
    // is not a picture's, so the comic lists three pages.
    std::vector<StoredEntry> entries = {
        {"p1.png", "first page bytes"},
        {"scan.bin", "", BigSize},
        {"p2.png", "second page, stored past 4 GiB"},
        {"p3.png", "third page"},
    };
    WriteSparseZip64(path, entries);
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    ASSERT_GT(static_cast<std::uint64_t>(status.st_size), BigSize);
    // The hole keeps the file from taking real disk space.
    EXPECT_LT(static_cast<std::uint64_t>(status.st_blocks) * 512, 64ULL << 20);

    auto comic = Open(path);
    ASSERT_EQ(comic->NumberOfPages(), 3);
    Velloran::VByteArray page;
    for (int i = 0; i < 3; ++i) {
        // Skips the big entry at index 1: pages 0, 1 and 2 are entries 0, 2 and 3.
        const std::string& expected = entries[i == 0 ? 0 : i + 1].bytes;
        comic->GetPage(i, page);
        EXPECT_EQ(Bytes(page), expected) << "page " << i;
        // Emptied so that the read by name cannot pass on bytes left over from the read by page.
        page.Clear();
        comic->GetFile(entries[i == 0 ? 0 : i + 1].name.c_str(), page);
        EXPECT_EQ(Bytes(page), expected) << "entry " << i;
    }
    // Past the entry cap: refused, never read into memory.
    EXPECT_ANY_THROW(comic->GetFile("scan.bin", page));
}

} // namespace
