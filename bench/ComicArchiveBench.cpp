// Open, list and read a 120-page comic of 2000x3000 JPEG-sized pages as ZIP and as
// RAR (normal and solid). The archives are generated once into
// $TMPDIR/tessarine-bench (default /tmp) and reused by later runs.
#include "ComicFile.h"
#include "FileFormatMinizipException.h"
#include "TestArchive.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velloran;

namespace {

const int PageCount = 120;
// A 2000x3000 comic page stored as JPEG at common quality settings.
const std::size_t PageBytes = 1200 * 1000;

std::string BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tessarine-bench";
}

// Page stand-ins: a JPEG start marker, then skewed pseudo-random bytes that
// deflate barely shrinks, as with real JPEG data.
std::vector<TestSupport::ArchiveEntry> Pages() {
    std::vector<TestSupport::ArchiveEntry> pages;
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int page = 1; page <= PageCount; ++page) {
        std::string bytes("\xff\xd8\xff\xe0", 4);
        bytes.resize(PageBytes + static_cast<std::size_t>(page) * 997);
        for (std::size_t i = 4; i < bytes.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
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
            if (std::filesystem::exists(path))
                return;
            if (pages.empty())
                pages = Pages();
            write(path + ".part.rar");
            std::filesystem::rename(path + ".part.rar", path);
        };
        make(made.zip, [&](const std::string& part) { TestSupport::WriteZip(part, pages); });
        // The fastest method keeps generation short; unpacking costs about the same.
        make(made.rar, [&](const std::string& part) { TestSupport::WriteRar(part, pages, {"-m1"}); });
        make(made.solidRar, [&](const std::string& part) { TestSupport::WriteRar(part, pages, {"-s", "-m1"}); });
        std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(made.zip.c_str()));
        comic->Initialize();
        made.names = comic->ImageList();
        return made;
    }();
    return archives;
}

const std::string& PathOf(int kind) {
    const Archives& archives = Generated();
    return kind == 0 ? archives.zip : kind == 1 ? archives.rar : archives.solidRar;
}

const char* const KindNames[] = {"zip", "rar", "rar_solid"};

void OpenAndList(benchmark::State& state) {
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
        comic->Initialize();
        benchmark::DoNotOptimize(comic->NumberOfPages());
    }
    state.SetLabel(KindNames[state.range(0)]);
}

// Each read opens the archive anew, as the page view does.
void ReadPage(benchmark::State& state) {
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    const std::string& name = Generated().names[static_cast<std::size_t>(state.range(1))];
    std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
    comic->Initialize();
    long bytes = 0;
    for (auto _ : state) {
        VByteArray out;
        comic->GetFile(name.c_str(), out);
        bytes += out.Size();
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(std::string(KindNames[state.range(0)]) + (state.range(1) == 0 ? " first page" : " last page"));
}

void ReadAllPages(benchmark::State& state) {
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
    comic->Initialize();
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

} // namespace

BENCHMARK(OpenAndList)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(ReadPage)
    ->ArgsProduct({{0, 1, 2}, {0, PageCount - 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly();
BENCHMARK(ReadAllPages)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly();

int main(int argc, char** argv) {
    // In the solid RAR every page unpacks all pages before it, so reading them all
    // one by one takes minutes; it runs only when asked for.
    const char* solid = std::getenv("TESSARINE_BENCH_SOLID_ALL_PAGES");
    if (solid && *solid && std::string(solid) != "0")
        benchmark::RegisterBenchmark("ReadAllPages", ReadAllPages)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
