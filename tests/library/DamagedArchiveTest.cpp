#include "ComicFile.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "VException.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <set>

using namespace Velloran;
using TestSupport::ArchiveEntry;
using TestSupport::TempDir;

namespace {

// Small pages, one of them compressible, so the archives stay a few hundred bytes.
std::vector<ArchiveEntry> SmallComic() {
    std::string noisy;
    for (int i = 0; i < 120; ++i)
        noisy += static_cast<char>(i * 97 % 256);
    return {{"p1.jpg", std::string(150, 'a') + "end"}, {"dir/p2.png", noisy}, {"ComicInfo.xml", "<x/>"}};
}

class DamageRun {
public:
    explicit DamageRun(const std::vector<std::string>& names) : _names(names) {}

    // Opens, lists and reads every entry of one variant; every call must either
    // work or throw from the library's own exception types.
    void Exercise(const std::string& path, const std::string& variant) {
        std::unique_ptr<ComicFile> comic;
        Attempt(variant + " create", [&] { comic.reset(ComicFile::CreateComicFile(path.c_str())); });
        if (!comic)
            return;
        Attempt(variant + " initialize", [&] { comic->Initialize(Velloran::PageOrderNatural); });
        // Whatever the damaged listing says, plus the names the intact archive had.
        std::set<std::string> names(_names.begin(), _names.end());
        for (const std::string& name : comic->ImageList())
            names.insert(name);
        for (const std::string& name : comic->NonImageList())
            names.insert(name);
        for (const std::string& name : names) {
            VByteArray out;
            if (Attempt(variant + " read " + name, [&] { comic->GetFile(name.c_str(), out); }))
                ++_reads;
        }
    }

    const std::vector<std::string>& Unexpected() const { return _unexpected; }
    int SuccessfulReads() const { return _reads; }

private:
    template <typename Call> bool Attempt(const std::string& what, Call call) {
        try {
            call();
            return true;
        } catch (const VException&) {
        } catch (const std::exception& e) {
            _unexpected.push_back(what + ": " + e.what());
        } catch (...) {
            _unexpected.push_back(what + ": unknown exception");
        }
        return false;
    }

    std::vector<std::string> _names;
    std::vector<std::string> _unexpected;
    int _reads = 0;
};

// Variants are made in place with pwrite and ftruncate: rewriting a truncated
// file from scratch costs a flush on ext4 each time, which would dominate the run.
// Every `flipStep`-th byte is flipped (all bits or the lowest, alternately) and the
// archive is cut at every `cutStep`-th length.
void DamageEveryWay(const std::string& intactPath, const std::string& extension, std::size_t flipStep,
                    std::size_t cutStep) {
    const std::string intact = TestSupport::ReadFileBytes(intactPath);
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : SmallComic())
        names.push_back(entry.name);
    TempDir dir;
    const std::string path = dir.File("damaged." + extension);
    TestSupport::WriteFileBytes(path, intact);
    const int file = open(path.c_str(), O_RDWR);
    ASSERT_GE(file, 0);
    DamageRun run(names);

    for (std::size_t offset = 0; offset < intact.size(); offset += flipStep) {
        const unsigned char mask = (offset / flipStep) % 2 ? 0x01 : 0xff;
        const char flipped = static_cast<char>(intact[offset] ^ mask);
        ASSERT_EQ(pwrite(file, &flipped, 1, static_cast<off_t>(offset)), 1);
        run.Exercise(path, "flip " + std::to_string(mask) + " at " + std::to_string(offset));
        ASSERT_EQ(pwrite(file, &intact[offset], 1, static_cast<off_t>(offset)), 1);
    }
    for (std::size_t length = intact.size(); length >= cutStep; length -= cutStep) {
        ASSERT_EQ(ftruncate(file, static_cast<off_t>(length - cutStep)), 0);
        run.Exercise(path, "cut at " + std::to_string(length - cutStep));
    }
    close(file);
    EXPECT_TRUE(run.Unexpected().empty()) << run.Unexpected().size() << " unexpected failures, first: "
                                          << run.Unexpected().front();
    // Most damage hits page data or a checked header and must be reported; some
    // leaves entries readable, which shows the variants were really opened.
    EXPECT_GT(run.SuccessfulReads(), 0);
}

} // namespace

TEST(DamagedArchive, CutAndFlippedZipFailsOnlyWithLibraryExceptions) {
    TempDir dir;
    for (bool compress : {true, false}) {
        const std::string path = dir.File(compress ? "deflated.cbz" : "stored.cbz");
        TestSupport::WriteZip(path, SmallComic(), compress);
        DamageEveryWay(path, "cbz", compress ? 1 : 3, compress ? 2 : 3);
    }
}

TEST(DamagedArchive, CutAndFlippedRarFailsOnlyWithLibraryExceptions) {
    TempDir dir;
    const std::string path = dir.File("small.cbr");
    TestSupport::WriteRar(path, SmallComic());
    // Opening a RAR archive costs the library far more than a ZIP, so sample it.
    DamageEveryWay(path, "cbr", 6, 9);
    DamageEveryWay(TestSupport::FixturePath("afl-doc_small_archive.rar"), "rar", 6, 9);
}
