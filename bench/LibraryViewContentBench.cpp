// Scanning and filtering a large library in the panel, against the floor of a
// plain recursive listing of the same folders.
//
//   build/bench/LibraryViewContentBench [--benchmark_filter=...]
//   TESSARINE_BENCH_FOLDERS / TESSARINE_BENCH_FILES_PER_FOLDER change the size
//   (default 2,000 folders of 10 comics: 20,000 files).

#include "ComicState.h"
#include "LibraryViewContent.h"
#include "TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

int EnvironmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

const char* const SeriesNames[] = {"Batman", "Acrobat Tales", "Saga", "Spawn Vol 3", "X-Men", "The Walking Dead",
                                   "Hellboy", "Sandman", "Y The Last Man", "Preacher"};

// Folders in two levels (a tenth of them at the top), each holding its share of
// comics with issue-numbered names the display cleaner rewrites.
struct GeneratedLibrary {
    TestSupport::TempDir temp;
    fs::path root;
    int folders = 0;
    int files = 0;

    GeneratedLibrary() {
        root = fs::path(temp.Path()) / "Library";
        const int folderCount = EnvironmentNumber("TESSARINE_BENCH_FOLDERS", 2000);
        const int filesPerFolder = EnvironmentNumber("TESSARINE_BENCH_FILES_PER_FOLDER", 10);
        const int topCount = std::max(1, folderCount / 10);
        for (int top = 0; top < topCount && folders < folderCount; ++top) {
            const fs::path topFolder = root / ("Publisher " + std::to_string(top));
            AddFolder(topFolder, filesPerFolder, top);
            for (int sub = 0; sub < 9 && folders < folderCount; ++sub)
                AddFolder(topFolder / ("Series " + std::to_string(sub) + ".v" + std::to_string(top)), filesPerFolder,
                          top + sub);
        }
    }

    void AddFolder(const fs::path& folder, int fileCount, int seed) {
        fs::create_directories(folder);
        ++folders;
        for (int i = 0; i < fileCount; ++i) {
            const char* series = SeriesNames[(seed + i) % 10];
            char name[128];
            std::snprintf(name, sizeof name, "%s %03d.%s", series, i + 1, i % 3 == 0 ? "cbr" : "cbz");
            std::ofstream(folder / name) << "x";
            ++files;
        }
    }
};

GeneratedLibrary& Library() {
    static GeneratedLibrary library;
    return library;
}

LibraryViewContent& Panel() {
    static std::unique_ptr<LibraryViewContent> panel;
    if (!panel) {
        Velloran::ComicState::State().AddLibraryDirectory("Bench", Library().root.string().c_str());
        panel = std::make_unique<LibraryViewContent>();
    }
    return *panel;
}

// Mean seconds per iteration of each benchmark, for the ratios printed at the end.
double floorSeconds = 0, loadSeconds = 0, searchSeconds = 0, restoreSeconds = 0;

template <typename Body>
void Timed(benchmark::State& state, double* meanSeconds, Body body) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
    }
    *meanSeconds = total / double(state.iterations());
}

void BM_RecursiveListingFloor(benchmark::State& state) {
    const QString root = QString::fromStdString(Library().root.string());
    long entries = 0;
    Timed(state, &floorSeconds, [&] {
        entries = 0;
        QDirIterator it(root, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++entries;
        }
        benchmark::DoNotOptimize(entries);
    });
    state.counters["entries"] = double(entries);
}

void BM_LoadLibraries(benchmark::State& state) {
    QAction* refresh = Panel().findChild<QAction*>("action_RefreshLibraries");
    Timed(state, &loadSeconds, [&] { refresh->trigger(); });
    state.counters["comics"] = double(Panel().NumberOfComicsInLibrary());
}

void RunSearch(const QString& text) {
    Panel().findChild<QLineEdit*>("lineEditSearch")->setText(text);
    QMetaObject::invokeMethod(&Panel(), "SearchReady");
}

void BM_SearchPass(benchmark::State& state) {
    Panel();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunSearch(QString());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RunSearch("bat");
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
    }
    searchSeconds = total / double(state.iterations());
}

void BM_SearchRestore(benchmark::State& state) {
    Panel();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunSearch("bat");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RunSearch(QString());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
    }
    restoreSeconds = total / double(state.iterations());
}

BENCHMARK(BM_RecursiveListingFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LoadLibraries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SearchPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SearchRestore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    TestSupport::TempDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(name, home.Path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules("*.debug=false");

    benchmark::Initialize(&argc, argv);
    std::printf("Library: %d files in %d folders\n", Library().files, Library().folders);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (floorSeconds > 0 && loadSeconds > 0)
        std::printf("LoadLibraries / recursive listing: %.1fx (%.0f ms vs %.0f ms)\n", loadSeconds / floorSeconds,
                    loadSeconds * 1000, floorSeconds * 1000);
    if (loadSeconds > 0)
        std::printf("Window blocked by one scan: %.0f ms (%s 1 s)\n", loadSeconds * 1000,
                    loadSeconds > 1.0 ? "more than" : "within");
    if (floorSeconds > 0 && searchSeconds > 0)
        std::printf("Search pass / recursive listing: %.2fx (%.0f ms); restore %.0f ms\n", searchSeconds / floorSeconds,
                    searchSeconds * 1000, restoreSeconds * 1000);
    return 0;
}
