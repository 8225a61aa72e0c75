// The library panel at scale, against the floors of the same work done bare:
//  - scan: wall time of a background load against a plain recursive listing of
//    the same folders, and the longest stall of the interface thread meanwhile
//    (a 2 ms heartbeat timer records the largest gap between its ticks);
//  - search and clearing it, each from the end of the typing delay;
//  - cover preview of a comic already in the thumbnail cache: the interface
//    thread's share (selection handling and the longest event dispatch until the
//    cover shows) and the whole latency;
//  - a cover made for the cache against decoding the first page at 256 px of a
//    typical comic (120 JPEG pages of 1988 x 3056), and the tessarine-thumbnailer
//    program run on it;
//  - the panel's memory with every comic loaded (resident size before and after);
//  - a second start: a new panel's whole tree from the library index against a bare
//    query of the same rows (the tree's own statement, rows dropped as they come), with the check of the folders held so that only the
//    index is read; the same with every folder taking 5 ms to open (a slow share)
//    until the check is done; and a check of the unchanged library against a bare
//    `find -type d` of it;
//  - ComicInfo.xml of 10,000 comics read in the background, and the longest stall of a
//    panel that walks, checks and reads them.
//
//   build/bench/LibraryViewContentBench [--benchmark_filter=...]
//   TESSARINE_BENCH_FOLDERS / TESSARINE_BENCH_FILES_PER_FOLDER change the size
//   (default 2,000 folders of 10 comics: 20,000 files; 10,000 folders: 100,000).

#include "libraries/ComicCover.h"
#include "ComicFile.h"
#include "common/ReaderSettings.h"
#include "ComicUtilities.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryScanner.h"
#include "LibraryIndex.h"
#include "libraries/LibraryTreeModel.h"
#include "libraries/LibraryViewContent.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"
#include "libraries/ThumbnailCache.h"
#include "VByteArray.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <memory>
#include <unistd.h>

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

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs an event loop while running() holds; returns the longest gap between two
// ticks of a 2 ms heartbeat timer meanwhile, in milliseconds. The loop sleeps
// between events as the window's does: a processEvents() loop would poll without
// waiting and take a core from the threads being measured.
double LongestStallWhile(const std::function<bool()>& running) {
    QElapsedTimer sinceTick;
    double longest = 0;
    QEventLoop loop;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        if (!running())
            loop.quit();
    });
    heartbeat.start(2);
    sinceTick.start();
    if (running())
        loop.exec();
    longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
    return longest;
}

// Heap bytes in use over every allocation arena: unlike the resident size, it does
// not count memory an earlier benchmark freed but the allocator kept.
long HeapInUseKilobytes() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

long residentBeforePanel = 0, residentWithPanel = 0, heapBeforePanel = 0, heapWithPanel = 0;

// The options every panel of the benchmark reads.
ReaderSettings& BenchSettings() {
    static ReaderSettings* settings = new ReaderSettings;
    return *settings;
}

// Destroyed before the application object, at the end of main.
std::unique_ptr<LibraryViewContent> panel;

LibraryViewContent& Panel() {
    if (!panel) {
        Library();
        residentBeforePanel = ResidentKilobytes();
        heapBeforePanel = HeapInUseKilobytes();
        BenchSettings().AddLibraryDirectory("Bench", Library().root.string());
        panel = std::make_unique<LibraryViewContent>(BenchSettings());
        LongestStallWhile([] { return panel->IsScanning(); });
        residentWithPanel = ResidentKilobytes();
        heapWithPanel = HeapInUseKilobytes();
    }
    return *panel;
}

// Mean seconds per iteration of each benchmark, for the ratios printed at the end.
double floorSeconds = 0, loadSeconds = 0, searchSeconds = 0, restoreSeconds = 0, longestStallMs = 0;
double refreshClickMs = 0, idleStallMs = 0;
double indexQuerySeconds = 0, indexWalkOrderSeconds = 0, indexStartSeconds = 0, indexStartStallMs = 0;
// Processor time of every thread of the program: the floor's, and the start's until its tree is complete.
double indexWalkOrderCpuSeconds = 0, indexStartCpuSeconds = 0;
double firstStartSeconds = 0, firstStartStallMs = 0;
// Each timed second start with the bare read of its rows taken just before it.
struct PairedStart {
    double start, bare;
};
std::vector<PairedStart> pairedStarts;
double slowTreeSeconds = 0, slowCheckSeconds = 0, slowStallMs = 0;
double checkSeconds = 0, findSeconds = 0;
bool slowCheckChanged = false;
double coverInterfaceMs = 0, coverLatencyMs = 0, decodeFloorSeconds = 0, coverRenderSeconds = 0, thumbnailerSeconds = 0;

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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

// The walk alone, no tree: what the background thread costs.
void BM_ScanWalkOnly(benchmark::State& state) {
    const QString root = QString::fromStdString(Library().root.string());
    double seconds = 0;
    Timed(state, &seconds, [&] {
        QFuture<LibraryScanBatchPointer> scan = LibraryScanner::Start(root);
        scan.waitForFinished();
        benchmark::DoNotOptimize(scan.resultCount());
    });
}

// From the refresh to the last comic in the tree, the window's event loop running.
void BM_LoadLibraries(benchmark::State& state) {
    QAction* refresh = Panel().findChild<QAction*>("action_RefreshLibraries");
    double stall = 0, click = 0;
    Timed(state, &loadSeconds, [&] {
        QElapsedTimer clickTimer;
        clickTimer.start();
        refresh->trigger();
        click = std::max(click, double(clickTimer.nsecsElapsed()) / 1e6);
        stall = std::max(stall, LongestStallWhile([] { return Panel().IsScanning(); }));
    });
    longestStallMs = stall;
    refreshClickMs = click;
    // The same heartbeat with nothing to do: what the machine alone costs it.
    QElapsedTimer idle;
    idle.start();
    idleStallMs = LongestStallWhile([&] { return idle.elapsed() < 3000; });
    state.counters["comics"] = double(Panel().NumberOfComicsInLibrary());
    state.counters["longest_stall_ms"] = stall;
    state.counters["refresh_click_ms"] = click;
    state.counters["idle_stall_ms"] = idleStallMs;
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

QByteArray MakePage(int seed) { return TestSupport::MakeScanLikePage(seed, 1988, 3056); }

// The typical comic: 120 JPEG pages of 1988 x 3056 (six distinct pictures).
const std::string& TypicalComic() {
    static const std::string path = [] {
        const std::string made = Library().temp.Path() + "/Typical Comic 001.cbz";
        std::vector<QByteArray> distinct;
        for (int i = 0; i < 6; ++i)
            distinct.push_back(MakePage(i));
        std::vector<TestSupport::ArchiveEntry> entries;
        for (int page = 1; page <= 120; ++page) {
            char name[32];
            std::snprintf(name, sizeof name, "Typical/page%03d.jpg", page);
            const QByteArray& bytes = distinct[page % 6];
            entries.push_back({name, std::string(bytes.constData(), size_t(bytes.size()))});
        }
        TestSupport::WriteZip(made, entries);
        return made;
    }();
    return path;
}

// The least a cover costs: list the archive, read the first page, decode it at 256 px.
void BM_FirstPageDecodeFloor(benchmark::State& state) {
    const std::string& path = TypicalComic();
    Timed(state, &decodeFloorSeconds, [&] {
        std::unique_ptr<Velloran::ComicFile> comic = Velloran::ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
        Velloran::VByteArray bytes;
        comic->GetTitleImage(bytes);
        QByteArray data = QByteArray::fromRawData(bytes.ConstData(), qsizetype(bytes.Size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader decoder(&buffer);
        const QSize full = decoder.size();
        const double factor = Velloran::ComicUtilities::ScaleKeepAspectRatio(full.width(), full.height(), 256, 256);
        decoder.setScaledSize(QSize(int(full.width() * factor), int(full.height() * factor)));
        benchmark::DoNotOptimize(decoder.read());
    });
}

void BM_CoverRender(benchmark::State& state) {
    const QString path = QString::fromStdString(TypicalComic());
    Timed(state, &coverRenderSeconds, [&] { benchmark::DoNotOptimize(ComicCover::Render(path, 256, Velloran::PageOrderNatural)); });
}

// The whole program as a file manager runs it, process start included.
void BM_ThumbnailerProgram(benchmark::State& state) {
    const QString program = QCoreApplication::applicationDirPath() + "/../desktop/tessarine-thumbnailer";
    const QString output = QString::fromStdString(Library().temp.Path() + "/thumbnail.png");
    Timed(state, &thumbnailerSeconds, [&] {
        QProcess process;
        process.start(program, {QString::fromStdString(TypicalComic()), output, "256"});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            state.SkipWithError("the thumbnailer failed");
    });
}

// Selecting a comic whose cover is cached: the interface thread's share and the latency.
void BM_CoverPreviewFromCache(benchmark::State& state) {
    QTreeView* tree = Panel().findChild<QTreeView*>("treeViewLibraries");
    auto* preview = Panel().findChild<QLabel*>("labelPreview");
    Panel().show();
    RunSearch("bat");
    const QModelIndex library = tree->model()->index(0, 0);
    // Covers in the cache for two comics, selected in turn, at the size the preview asks
    // for its label: the comics themselves are not real archives.
    const QSize shown = preview->size() * preview->devicePixelRatioF();
    const int size =
        ThumbnailCache::StandardSize(std::max({shown.width(), shown.height(), int(ThumbnailCache::LargeSize)}));
    const QString typical = QString::fromStdString(TypicalComic());
    const QModelIndex items[2] = {tree->model()->index(0, 0, library), tree->model()->index(1, 0, library)};
    for (const QModelIndex& item : items) {
        const QString path = item.data(LibraryTreeModel::PathRole).toString();
        QImage cover = ComicCover::Render(typical, size, Velloran::PageOrderNatural).image;
        ThumbnailCache::Store(path, size, cover, 120);
    }
    double interfaceTotal = 0, latencyTotal = 0;
    int turn = 0;
    for (auto _ : state) {
        const QModelIndex& item = items[turn++ % 2];
        preview->setPixmap(QPixmap());
        QElapsedTimer latency;
        latency.start();
        QElapsedTimer step;
        step.start();
        tree->setCurrentIndex(item);
        double longest = double(step.nsecsElapsed()) / 1e6;
        while (preview->pixmap().isNull()) {
            if (preview->text() == QLatin1String("No Preview")) {
                state.SkipWithError("the preview missed the cache");
                return;
            }
            step.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(longest / 1000);
        interfaceTotal += longest;
        latencyTotal += double(latency.nsecsElapsed()) / 1e6;
    }
    coverInterfaceMs = interfaceTotal / double(state.iterations());
    coverLatencyMs = latencyTotal / double(state.iterations());
    state.counters["latency_ms"] = coverLatencyMs;
    RunSearch(QString());
}

BENCHMARK(BM_RecursiveListingFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ScanWalkOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LoadLibraries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchRestore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FirstPageDecodeFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_CoverRender)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ThumbnailerProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_CoverPreviewFromCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The panel before leaves threads winding down (its folder watches being dropped, its
// rows freed): a start of the program meets none of them, so none runs while timed.
void WaitUntilQuiet() {
    for (int tries = 0; tries < 100; ++tries) {
        const double before = ProcessCpuSeconds();
        QThread::msleep(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (ProcessCpuSeconds() - before < 0.002)
            return;
    }
}

// The rows a second start shows, read bare from the index.
void BM_IndexQueryFloor(benchmark::State& state) {
    Panel();
    const std::string key = LibraryCheck::Key(QString::fromStdString(Library().root.string()));
    size_t rows = 0;
    Timed(state, &indexQuerySeconds, [&] {
        Velloran::LibraryIndex index(LibraryCheck::IndexFile().toStdString());
        rows = index.Folders(key).size() + index.Comics(key).size();
        benchmark::DoNotOptimize(rows);
    });
    state.counters["rows"] = double(rows);
}

// The same rows as the tree reads them, the tree's own statement in the walk's order,
// each handed on as it stands in the query's memory with nothing done with it (nothing
// copied either): what the tree from the index is measured against.
size_t ReadWalkOrderBare(const std::string& key) {
    size_t rows = 0;
    Velloran::LibraryIndex index(LibraryCheck::IndexFile().toStdString());
    index.EachComicInWalkOrder(key, [&](const Velloran::IndexedComicView& comic) {
        benchmark::DoNotOptimize(comic.path.data());
        ++rows;
        return true;
    });
    return rows;
}

void BM_IndexWalkOrderFloor(benchmark::State& state) {
    Panel();
    const std::string key = LibraryCheck::Key(QString::fromStdString(Library().root.string()));
    size_t rows = 0;
    WaitUntilQuiet();
    const double cpuAtStart = ProcessCpuSeconds();
    Timed(state, &indexWalkOrderSeconds, [&] { rows = ReadWalkOrderBare(key); });
    indexWalkOrderCpuSeconds = (ProcessCpuSeconds() - cpuAtStart) / double(state.iterations());
    state.counters["rows"] = double(rows);
}

// A new panel until its whole tree is in, the folders never read: the check of the
// disk is held at the library folder until the tree is complete.
double StartFromIndex(double* stall, const std::function<void(const QString&)>& folderDelay, double* cpu = nullptr) {
    const QString root = QString::fromStdString(Library().root.string());
    // Shared with the hook, which the check may still call after this returns.
    auto release = std::make_shared<QSemaphore>();
    auto held = std::make_shared<std::atomic<bool>>(true);
    LibraryScanner::SetFolderHook([root, release, held, folderDelay](const QString& path) {
        if (!folderDelay && path == root && held->load())
            release->acquire();
        if (folderDelay)
            folderDelay(path);
    });
    panel.reset();
    WaitUntilQuiet();
    const auto start = std::chrono::steady_clock::now();
    const double cpuAtStart = ProcessCpuSeconds();
    panel = std::make_unique<LibraryViewContent>(BenchSettings());
    double shown = 0;
    *stall = LongestStallWhile([&] {
        if (shown == 0 && panel->NumberOfComicsInLibrary() == Library().files) {
            shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (cpu)
                *cpu = ProcessCpuSeconds() - cpuAtStart;
        }
        return shown == 0;
    });
    if (!folderDelay) {
        held->store(false);
        release->release();
    }
    return shown;
}

void BM_StartFromIndex(benchmark::State& state) {
    Panel();
    double stall = 0, longest = 0;
    // The first start after the rows were stored works the shown names out and stores
    // them; every later one reads them. That first start is timed apart.
    firstStartSeconds = StartFromIndex(&firstStartStallMs, {});
    LongestStallWhile([] { return panel->IsScanning(); });
    const std::string key = LibraryCheck::Key(QString::fromStdString(Library().root.string()));
    for (int tries = 0; tries < 100; ++tries) {
        const auto comics = Velloran::LibraryIndex(LibraryCheck::IndexFile().toStdString()).Comics(key);
        if (std::all_of(comics.begin(), comics.end(), [](const auto& comic) { return !comic.shown.empty(); }))
            break;
        QThread::msleep(200);
    }
    for (auto _ : state) {
        // The bare read just before each start: the machine's pace drifts between runs
        // seconds apart, and a ratio of two separate means carries that drift.
        WaitUntilQuiet();
        const auto bareStart = std::chrono::steady_clock::now();
        ReadWalkOrderBare(key);
        const double bare = std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
        double cpu = 0;
        const double seconds = StartFromIndex(&stall, {}, &cpu);
        pairedStarts.push_back({seconds, bare});
        state.SetIterationTime(seconds);
        indexStartSeconds += seconds / double(state.max_iterations);
        indexStartCpuSeconds += cpu / double(state.max_iterations);
        longest = std::max(longest, stall);
        LongestStallWhile([] { return panel->IsScanning(); });
    }
    LibraryScanner::SetFolderHook(nullptr);
    indexStartStallMs = longest;
    state.counters["longest_stall_ms"] = longest;
}

// Every folder takes 5 ms to open, as on a slow share: the tree is there as fast as
// ever, the check after it takes folders x 5 ms and finds nothing to change.
void BM_StartOnASlowShare(benchmark::State& state) {
    Panel();
    double stall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        slowTreeSeconds = StartFromIndex(&stall, [](const QString&) { QThread::usleep(5000); });
        const double checkStall = LongestStallWhile([] { return panel->IsScanning(); });
        slowCheckSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowStallMs = std::max(stall, checkStall);
        state.SetIterationTime(slowTreeSeconds);
    }
    LibraryScanner::SetFolderHook(nullptr);
    slowCheckChanged = panel->NumberOfComicsInLibrary() != Library().files;
    state.counters["tree_s"] = slowTreeSeconds;
    state.counters["check_s"] = slowCheckSeconds;
    state.counters["longest_stall_ms"] = slowStallMs;
}

void BM_FindFoldersFloor(benchmark::State& state) {
    const QString root = QString::fromStdString(Library().root.string());
    Timed(state, &findSeconds, [&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("d")});
        find.waitForFinished(-1);
    });
}

void BM_CheckUnchanged(benchmark::State& state) {
    Panel();
    const QString root = QString::fromStdString(Library().root.string());
    bool changed = false;
    long listed = 0;
    Timed(state, &checkSeconds, [&] {
        const LibraryCheck::Outcome outcome =
            LibraryCheck::Start(root, false, std::make_shared<std::atomic<bool>>(false)).result();
        changed = changed || outcome.changed;
        listed = outcome.foldersListed;
    });
    state.counters["changed"] = changed;
    state.counters["folders_listed"] = double(listed);
}

// ComicInfo.xml of 10,000 new comics (100 folders of 100 small ZIPs): the pass's own
// rate, read bare in the background, and a panel start that walks them, checks them,
// reads their ComicInfo and rebuilds their tree, with the longest interface stall meanwhile.
double infoSeconds = 0, infoPanelSeconds = 0, infoStallMs = 0;
int infoComics = 0, infoFound = 0;

struct InfoLibrary {
    TestSupport::TempDir temp;
    fs::path root;
    InfoLibrary() {
        root = fs::path(temp.Path()) / "Tagged";
        const int count = EnvironmentNumber("TESSARINE_BENCH_INFO_COMICS", 10000);
        const std::string page = TestSupport::ToStdString(TestSupport::MakeImageBytes(20, 30, Qt::red));
        for (int i = 0; i < count; ++i) {
            const fs::path folder = root / ("Series " + std::to_string(i / 100));
            if (i % 100 == 0)
                fs::create_directories(folder);
            const std::string info = "<ComicInfo><Series>Series " + std::to_string(i / 100) + "</Series><Number>" +
                                     std::to_string(i % 100 + 1) + "</Number><Writer>Writer " + std::to_string(i % 7) +
                                     "</Writer><Year>" + std::to_string(1980 + i % 40) + "</Year><PageCount>1</PageCount></ComicInfo>";
            TestSupport::WriteZip((folder / ("Issue " + std::to_string(i % 100 + 1) + ".cbz")).string(),
                                  {{"01.png", page}, {"ComicInfo.xml", info}});
        }
        infoComics = count;
    }
};

void BM_ComicInfoPass(benchmark::State& state) {
    Panel();
    static InfoLibrary library;
    const QString root = QString::fromStdString(library.root.string());
    for (auto _ : state) {
        // Stored without their ComicInfo, as a first check stores them.
        const auto cancel = std::make_shared<std::atomic<bool>>(false);
        LibraryCheck::Start(root, true, cancel).result();
        const auto start = std::chrono::steady_clock::now();
        infoFound = LibraryCheck::ReadInfo(root, cancel).result().count;
        infoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(infoSeconds);
    }
    // A panel meeting the library for the first time: walk, check, ComicInfo, tree again.
    Velloran::LibraryIndex(LibraryCheck::IndexFile().toStdString()).RemoveLibrary(LibraryCheck::Key(root));
    BenchSettings().AddLibraryDirectory("Tagged", library.root.string());
    panel.reset();
    const auto start = std::chrono::steady_clock::now();
    panel = std::make_unique<LibraryViewContent>(BenchSettings());
    infoStallMs = LongestStallWhile([] { return panel->IsScanning(); });
    infoPanelSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BenchSettings().RemoveLibraryDirectory("Tagged");
    panel.reset();
    panel = std::make_unique<LibraryViewContent>(BenchSettings());
    LongestStallWhile([] { return panel->IsScanning(); });
    state.counters["comics_per_s"] = infoComics / infoSeconds;
    state.counters["longest_stall_ms"] = infoStallMs;
}

BENCHMARK(BM_IndexQueryFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_IndexWalkOrderFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartFromIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_FindFoldersFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CheckUnchanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartOnASlowShare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ComicInfoPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
        std::printf("Background scan / recursive listing: %.2fx (%.0f ms vs %.0f ms); longest interface stall %.1f ms\n",
                    loadSeconds / floorSeconds, loadSeconds * 1000, floorSeconds * 1000, longestStallMs);
    if (loadSeconds > 0)
        std::printf("Refresh click (clearing the old tree) %.1f ms; idle heartbeat's longest gap %.1f ms\n",
                    refreshClickMs, idleStallMs);
    if (searchSeconds > 0)
        std::printf("Search pass %.1f ms; clearing it %.1f ms\n", searchSeconds * 1000, restoreSeconds * 1000);
    if (coverLatencyMs > 0)
        std::printf("Cover preview from the cache: %.2f ms on the interface thread, %.1f ms to show\n", coverInterfaceMs,
                    coverLatencyMs);
    if (decodeFloorSeconds > 0 && coverRenderSeconds > 0)
        std::printf("Cover / first page at 256 px: %.2fx (%.1f ms vs %.1f ms); thumbnailer program %.1f ms (%.2fx)\n",
                    coverRenderSeconds / decodeFloorSeconds, coverRenderSeconds * 1000, decodeFloorSeconds * 1000,
                    thumbnailerSeconds * 1000, thumbnailerSeconds / decodeFloorSeconds);
    if (indexWalkOrderSeconds > 0 && indexStartSeconds > 0)
        std::printf("Second start, whole tree from the index / bare query of its rows: %.2fx (%.0f ms vs %.0f ms); "
                    "longest stall %.1f ms\n",
                    indexStartSeconds / indexWalkOrderSeconds, indexStartSeconds * 1000, indexWalkOrderSeconds * 1000,
                    indexStartStallMs);
    if (!pairedStarts.empty()) {
        std::vector<double> ratios, starts, bares;
        for (const PairedStart& pair : pairedStarts) {
            ratios.push_back(pair.start / pair.bare);
            starts.push_back(pair.start);
            bares.push_back(pair.bare);
        }
        std::printf("  each start beside a bare read taken just before it: median %.2fx (medians %.0f ms vs %.0f ms; "
                    "ratios %.2f to %.2f over %zu pairs)\n",
                    Median(ratios), Median(starts) * 1000, Median(bares) * 1000,
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                    ratios.size());
    }
    if (indexWalkOrderCpuSeconds > 0 && indexStartCpuSeconds > 0)
        std::printf("  processor time of the whole program, start / bare query: %.2fx (%.0f ms vs %.0f ms)\n",
                    indexStartCpuSeconds / indexWalkOrderCpuSeconds, indexStartCpuSeconds * 1000,
                    indexWalkOrderCpuSeconds * 1000);
    if (firstStartSeconds > 0)
        std::printf("  the first start after the rows were stored (names worked out, then stored): %.0f ms, "
                    "longest stall %.1f ms\n",
                    firstStartSeconds * 1000, firstStartStallMs);
    if (indexQuerySeconds > 0 && indexStartSeconds > 0)
        std::printf("  against every folder and comic row read into lists: %.2fx (%.0f ms)\n",
                    indexStartSeconds / indexQuerySeconds, indexQuerySeconds * 1000);
    if (slowCheckSeconds > 0)
        std::printf("Slow share (5 ms a folder): tree in %.2f s, check done in %.1f s (%d folders x 5 ms = %.1f s), "
                    "changes %s; longest stall %.1f ms\n",
                    slowTreeSeconds, slowCheckSeconds, Library().folders, Library().folders * 0.005,
                    slowCheckChanged ? "found" : "none", slowStallMs);
    if (checkSeconds > 0 && findSeconds > 0)
        std::printf("Check of the unchanged library / find -type d: %.2fx (%.0f ms vs %.0f ms)\n",
                    checkSeconds / findSeconds, checkSeconds * 1000, findSeconds * 1000);
    if (infoSeconds > 0)
        std::printf("ComicInfo of %d comics: %.1f s in the background (%.0f comics/s, %d with ComicInfo); a first "
                    "start walking, checking and reading them %.1f s with the longest stall %.1f ms\n",
                    infoComics, infoSeconds, infoComics / infoSeconds, infoFound, infoPanelSeconds, infoStallMs);
    if (residentWithPanel > 0)
        std::printf("Panel memory with %ld comics: %.1f MB resident, %.1f MB of heap in use\n",
                    Panel().NumberOfComicsInLibrary(), double(residentWithPanel - residentBeforePanel) / 1024,
                    double(heapWithPanel - heapBeforePanel) / 1024);
    std::fflush(stdout);
    panel.reset();
    return 0;
}
