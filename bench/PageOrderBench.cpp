// Listing the pages of a 10,000-entry ZIP in natural order against plain byte
// order. The names mix unpadded numbers and folders, as real comics do. The
// archive is generated once into $TMPDIR/tessarine-bench (default /tmp).
#include "ComicFile.h"
#include "NaturalOrder.h"
#include "TestArchive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Velloran;

namespace {

const int EntryCount = 10000;

std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (int i = 0; i < EntryCount; ++i)
        names.push_back("Volume " + std::to_string(i / 1000 + 1) + "/Chapter " + std::to_string(i / 50 + 1) +
                        "/page " + std::to_string(i % 50 + 1) + ".jpg");
    // Archivers store entries in any order; shuffle so the sort has work to do.
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

const std::string& Archive() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        const std::string folder = std::string(base && *base ? base : "/tmp") + "/tessarine-bench";
        std::filesystem::create_directories(folder);
        const std::string made = folder + "/entries-10000.cbz";
        if (!std::filesystem::exists(made)) {
            std::vector<TestSupport::ArchiveEntry> entries;
            for (const std::string& name : EntryNames())
                entries.push_back({name, "x"});
            TestSupport::WriteZip(made + ".part", entries, false);
            std::filesystem::rename(made + ".part", made);
        }
        return made;
    }();
    return path;
}

// 0: natural order, 1: byte order.
void ListPages(benchmark::State& state) {
    const PageOrder order = state.range(0) == 0 ? PageOrderNatural : PageOrderByName;
    std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(Archive().c_str()));
    for (auto _ : state) {
        comic->Initialize(order);
        benchmark::DoNotOptimize(comic->NumberOfPages());
    }
    state.SetLabel(order == PageOrderNatural ? "natural" : "by name");
}

// The sort alone, without reading the archive.
void SortNames(benchmark::State& state) {
    const std::vector<std::string> names = EntryNames();
    for (auto _ : state) {
        std::vector<std::string> copy = names;
        if (state.range(0) == 0)
            std::stable_sort(copy.begin(), copy.end(), NaturalOrder::Less);
        else
            std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetLabel(state.range(0) == 0 ? "natural" : "by name");
}

} // namespace

BENCHMARK(ListPages)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(SortNames)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK_MAIN();
