// Open, list and read a 120-page comic of 2000x3000 JPEG-sized pages as ZIP and as
// RAR (normal and solid), and the last page of a ZIP with 100,000 entries. The
// archives are generated once into $TMPDIR/tessarine-bench (default /tmp) and
// reused by later runs.
#include "ComicFile.h"
#include "FileFormatMinizipException.h"
#include "RarArchive.h"
#include "TestArchive.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velloran;

namespace {

// The archives' file names spell out 120 and an archive already on disk is reused, so after
// changing this count or the page size, delete the bench folder. ReadPage indexes the names found
// in the ZIP with PageCount - 1, which must stay inside that list.
const int PageCount = 120;
// A 2000x3000 comic page stored as JPEG at common quality settings.
const std::size_t PageBytes = 1200 * 1000;

std::string BenchFolder() {
    // An unset TMPDIR and an empty one both fall back to /tmp.
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tessarine-bench";
}

// Page stand-ins: a JPEG start marker, then skewed pseudo-random bytes that
// deflate barely shrinks, as with real JPEG data.
std::vector<TestSupport::ArchiveEntry> Pages() {
    std::vector<TestSupport::ArchiveEntry> pages;
    // The xorshift steps below would stay at zero forever from a zero seed. A fixed seed gives the
    // same bytes at every generation, and the state runs on from page to page, so the pages
    // differ.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int page = 1; page <= PageCount; ++page) {
        std::string bytes("\xff\xd8\xff\xe0", 4);
        // Gives each page its own size: page 1 has 1,200,997 bytes and page 120 has 1,319,640.
        bytes.resize(PageBytes + static_cast<std::size_t>(page) * 997);
        for (std::size_t i = 4; i < bytes.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // ANDing two bytes of the state leaves each bit set about a quarter of the time, which
            // is the skew. The cast to char below keeps the low eight bits only.
            const unsigned value = static_cast<unsigned>(state) & static_cast<unsigned>(state >> 8);
            bytes[i] = static_cast<char>(value | ((state >> 60) & 1u));
        }
        char name[32];
        std::snprintf(name, sizeof(name), "Comic/page%03d.jpg", page);
        pages.push_back({name, bytes});
    }
    return pages;
}

struct Archives {
    std::string zip, rar, solidRar;
    std::vector<std::string> names;
};

// Makes the missing archives on the first call and hands out the same static object afterwards, so
// references into it hold until exit. The benchmarks call it before their timing loops, which
// keeps generation out of the figures.
const Archives& Generated() {
    static const Archives archives = [] {
        Archives made;
        const std::string folder = BenchFolder();
        std::filesystem::create_directories(folder);
        made.zip = folder + "/comic-120.cbz";
        made.rar = folder + "/comic-120.cbr";
        made.solidRar = folder + "/comic-120-solid.cbr";
        std::vector<TestSupport::ArchiveEntry> pages;
        const auto make = [&](const std::string& path, const std::function<void(const std::string&)>& write) {
            // Only the presence of the file is tested, not its contents.
            if (std::filesystem::exists(path))
                return;
            // The pages take about 151 MB, so they are built for the first missing archive, shared
            // with the others, and not built at all when all three exist.
            if (pages.empty())
                pages = Pages();
            // Written under another name and renamed once complete: a run stopped halfway leaves
            // no file under the final name that the test above would accept.
            write(path + ".part.rar");
            std::filesystem::rename(path + ".part.rar", path);
        };
        make(made.zip, [&](const std::string& part) { TestSupport::WriteZip(part, pages); });
        // The fastest method keeps generation short; unpacking costs about the same.
        make(made.rar, [&](const std::string& part) { TestSupport::WriteRar(part, pages, {"-m1"}); });
        // -s packs the entries as one continuous stream, so unpacking a late page means going
        // through the ones before it.
        make(made.solidRar, [&](const std::string& part) { TestSupport::WriteRar(part, pages, {"-s", "-m1"}); });
        // The names come from the ZIP alone but serve for all three archives, which are packed
        // from the same entries.
        std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(made.zip.c_str(), Velloran::PageOrderNatural);
        made.names = comic->ImageList();
        return made;
    }();
    return archives;
}

// Kind 0 is the ZIP, 1 the RAR and anything else the solid RAR. The order must match KindNames and
// the argument ranges registered below.
const std::string& PathOf(int kind) {
    const Archives& archives = Generated();
    return kind == 0 ? archives.zip : kind == 1 ? archives.rar : archives.solidRar;
}

const char* const KindNames[] = {"zip", "rar", "rar_solid"};

const int ManyEntries = 100000;

// A ZIP of 100,000 small stored pages, where finding an entry by walking the
// directory would dominate.
const std::string& ManyEntryZip() {
    static const std::string path = [] {
        const std::string made = BenchFolder() + "/many-100000.cbz";
        if (!std::filesystem::exists(made)) {
            std::filesystem::create_directories(BenchFolder());
            std::vector<TestSupport::ArchiveEntry> entries;
            for (int i = 0; i < ManyEntries; ++i) {
                char name[32];
                std::snprintf(name, sizeof(name), "p%06d.jpg", i);
                // Each entry is 18 bytes: two marker bytes, "page " and the 11-character name. The
                // hex escape ends before "page" because p is not a hex digit.
                entries.push_back({name, std::string("\xff\xd8page ") + name});
            }
            TestSupport::WriteZip(made + ".part", entries, false);
            std::filesystem::rename(made + ".part", made);
        }
        return made;
    }();
    return path;
}

void OpenAndList(benchmark::State& state) {
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Opened and destroyed inside the loop, so closing the comic is timed too.
        std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
        benchmark::DoNotOptimize(comic->NumberOfPages());
    }
    state.SetLabel(KindNames[state.range(0)]);
}

// The comic is listed once; each read goes to its entry directly.
void ReadPage(benchmark::State& state) {
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    const std::string& name = Generated().names[static_cast<std::size_t>(state.range(1))];
    std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
    long bytes = 0;
    for (auto _ : state) {
        // A new buffer for each read, so its allocation and release count in the time.
        VByteArray out;
        comic->GetFile(name.c_str(), out);
        bytes += out.Size();
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(std::string(KindNames[state.range(0)]) + (state.range(1) == 0 ? " first page" : " last page"));
}

void ReadAllPages(benchmark::State& state) {
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
    // The list is taken before the loop; one iteration then reads all 120 pages, about 151 MB.
    const std::vector<std::string> names = comic->ImageList();
    long bytes = 0;
    for (auto _ : state)
        for (const std::string& name : names) {
            VByteArray out;
            comic->GetFile(name.c_str(), out);
            bytes += out.Size();
        }
    state.SetBytesProcessed(bytes);
    state.SetLabel(KindNames[state.range(0)]);
}

void ListManyEntries(benchmark::State& state) {
    const std::string& path = ManyEntryZip();
    for (auto _ : state) {
        std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
        benchmark::DoNotOptimize(comic->NumberOfPages());
    }
    state.SetLabel("zip 100000 entries");
}

// First and last page of the listed 100,000-entry ZIP: the same cost when reads
// go to the remembered offset.
void ReadManyEntryPage(benchmark::State& state) {
    std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(ManyEntryZip().c_str(), Velloran::PageOrderNatural);
    // For the last page this is 100,000 - 1 = 99,999.
    const int page = state.range(0) == 0 ? 0 : comic->NumberOfPages() - 1;
    for (auto _ : state) {
        VByteArray out;
        comic->GetPage(page, out);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetLabel(state.range(0) == 0 ? "zip 100000 entries, first page" : "zip 100000 entries, last page");
}

// The floor for reading a solid RAR: one pass unpacking every entry in order.
void UnpackWholeSolidRar(benchmark::State& state) {
    const std::string& path = PathOf(2);
    long bytes = 0;
    for (auto _ : state) {
        // A pass runs forward to the end of the archive, so each iteration opens it anew, and the
        // opening is part of the floor.
        RarArchive archive(path, UnrarOpenExtract, "");
        std::unique_ptr<UnrarHeaderRecord> header(new UnrarHeaderRecord);
        // Plain new leaves the record's fields unset, so they are cleared before the first
        // ReadHeader sees them.
        std::memset(header.get(), 0, sizeof(UnrarHeaderRecord));
        // Any status but success ends the pass, the end of the archive included.
        while (archive.ReadHeader(*header) == UnrarSuccess) {
            VByteArray data;
            // Room for the whole entry up front keeps buffer growth out of the floor.
            data.Reserve(static_cast<long>(header->unpackedSize));
            if (archive.Unpack(data, static_cast<long>(header->unpackedSize)) != UnrarSuccess)
                state.SkipWithError("unpack failed");
            bytes += data.Size();
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel("rar_solid one pass");
}

// Every page of the solid RAR in page order through one listed comic; compare
// with UnpackWholeSolidRar.
void ReadSolidPagesInOrder(benchmark::State& state) {
    // Opened outside the loop, so unlike in UnpackWholeSolidRar the opening is not timed.
    std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(PathOf(2).c_str(), Velloran::PageOrderNatural);
    long bytes = 0;
    for (auto _ : state)
        for (int page = 0; page < comic->NumberOfPages(); ++page) {
            VByteArray out;
            comic->GetPage(page, out);
            bytes += out.Size();
        }
    state.SetBytesProcessed(bytes);
    state.SetLabel("rar_solid all pages in order");
}

} // namespace

BENCHMARK(ListManyEntries)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(ReadManyEntryPage)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(UnpackWholeSolidRar)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly();
// With one iteration, every repetition calls the function again and starts from a newly opened
// comic, not from the state an earlier pass left in it.
BENCHMARK(ReadSolidPagesInOrder)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(OpenAndList)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
// The product gives six runs: each of the three kinds with page index 0 and 119.
BENCHMARK(ReadPage)
    ->ArgsProduct({{0, 1, 2}, {0, PageCount - 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly();
BENCHMARK(ReadAllPages)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly();

// Archives are made only when a selected benchmark asks for them: a filter matching just
// ListManyEntries never builds the 120-page comics.
BENCHMARK_MAIN();
