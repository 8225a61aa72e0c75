// Thumbnails of a 120-page comic of real 1600x2400 JPEG pages at size 150:
//  - Floor: the same JPEG bytes, already in memory, decoded by QImageReader with
//    setScaledSize alone (no archive, no thread, no widget).
//  - Helper: the same bytes through ScaledImageDecoder, which every reader uses.
//  - Browser: a real PageBrowserView filling its column through a page loader, as the
//    comic tab runs it; reports thumbnails per second and the ratio of the floor's rate
//    to it, and how long the interface thread is blocked by each delivered thumbnail (mean and worst),
//    all its event handling per thumbnail (painting included), and building
//    the column. The floor's rate and CPU time per thumbnail from the same run are
//    printed beside the browser's: on a shared machine the CPU time shows the
//    overhead (reading and inflating the archive, the column's own work) apart from
//    the wait for a core.
// The comic is generated once into $TMPDIR/tessarine-bench (default /tmp).
// Run: build/bench/ThumbnailBench   (a few seconds; each benchmark runs once)
#include "reading/PageBrowserView.h"
#include "common/ReaderSettings.h"
#include "reading/PageLoader.h"
#include "reading/PageThumbnailModel.h"
#include "reading/ScaledImageDecoder.h"
#include "TestArchive.h"
#include "TestImages.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int PageCount = 120;
const int ThumbnailSize = 150;
const int DistinctPages = 6;

std::string BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tessarine-bench";
}

QByteArray MakePage(int seed) { return TestSupport::MakeScanLikePage(seed, 1600, 2400); }

struct Comic {
    std::string path;
    std::vector<std::string> names;
    std::vector<QByteArray> pages; // per page, the bytes as stored
};

const Comic& Generated() {
    static const Comic comic = [] {
        Comic made;
        std::filesystem::create_directories(BenchFolder());
        made.path = BenchFolder() + "/thumbnails-120.cbz";
        std::vector<QByteArray> distinct;
        for (int i = 0; i < DistinctPages; ++i)
            distinct.push_back(MakePage(i));
        std::vector<TestSupport::ArchiveEntry> entries;
        for (int page = 1; page <= PageCount; ++page) {
            char name[32];
            std::snprintf(name, sizeof(name), "Comic/page%03d.jpg", page);
            made.names.push_back(name);
            made.pages.push_back(distinct[page % DistinctPages]);
            entries.push_back({name, std::string(made.pages.back().constData(), made.pages.back().size())});
        }
        if (!std::filesystem::exists(made.path))
            TestSupport::WriteZip(made.path, entries);
        return made;
    }();
    return comic;
}

double floorThumbnailsPerSecond = 0;

// Thumbnails per second over the timed part, beside the floor's rate when it ran first.
void ReportRate(benchmark::State& state, qint64 nanoseconds) {
    const double rate = PageCount * state.iterations() / (nanoseconds / 1e9);
    state.counters["thumbnails_per_s"] = rate;
    if (floorThumbnailsPerSecond > 0)
        state.counters["ratio_to_floor"] = rate / floorThumbnailsPerSecond;
}

double floorCpuMillisecondsPerThumbnail = 0;

// CPU time of the whole process (every thread), in milliseconds.
double ProcessCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void BM_ScaledDecodeFloor(benchmark::State& state) {
    const Comic& comic = Generated();
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state) {
        timer.start();
        for (QByteArray bytes : comic.pages) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            const double factor = std::min(double(ThumbnailSize) / size.width(), double(ThumbnailSize) / size.height());
            reader.setScaledSize(QSize(int(size.width() * factor), int(size.height() * factor)));
            QImage image = reader.read();
            benchmark::DoNotOptimize(image);
        }
        nanoseconds += timer.nsecsElapsed();
    }
    const double seconds = nanoseconds / 1e9;
    floorThumbnailsPerSecond = PageCount * state.iterations() / seconds;
    floorCpuMillisecondsPerThumbnail = (ProcessCpuMilliseconds() - cpuBefore) / (PageCount * state.iterations());
    state.counters["thumbnails_per_s"] = floorThumbnailsPerSecond;
    state.counters["cpu_ms_per_thumbnail"] = floorCpuMillisecondsPerThumbnail;
}
BENCHMARK(BM_ScaledDecodeFloor)->Iterations(2)->Unit(benchmark::kMillisecond);

// The same pages through the decode helper every reader uses, still from memory and on
// one thread: what the helper itself adds to the floor.
void BM_HelperDecode(benchmark::State& state) {
    const Comic& comic = Generated();
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        for (const QByteArray& bytes : comic.pages) {
            ScaledImageDecoder::Result result = ScaledImageDecoder::Decode(bytes, QSize(ThumbnailSize, ThumbnailSize));
            benchmark::DoNotOptimize(result);
        }
        nanoseconds += timer.nsecsElapsed();
    }
    ReportRate(state, nanoseconds);
}
BENCHMARK(BM_HelperDecode)->Iterations(2)->Unit(benchmark::kMillisecond);

// Times what the interface thread does: every top-level event delivery, and
// apart from that the delivered reader results of the page browser.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0) {
            ++_depth;
            const bool handled = QApplication::notify(receiver, event);
            --_depth;
            return handled;
        }
        const bool result = event->type() == QEvent::MetaCall && qobject_cast<PageLoader*>(receiver);
        ++_depth;
        _timer.start();
        const bool handled = QApplication::notify(receiver, event);
        const double milliseconds = _timer.nsecsElapsed() / 1e6;
        --_depth;
        busyMilliseconds += milliseconds;
        if (result)
            resultMilliseconds.push_back(milliseconds);
        return handled;
    }

    double busyMilliseconds = 0;
    std::vector<double> resultMilliseconds;

private:
    int _depth = 0;
    QElapsedTimer _timer;
};

// Counted without asking every row: the benchmark's own polling would otherwise take
// the interface thread, and a core, from what it measures.
int LoadedThumbnails(const PageBrowserView& browser) { return browser.Model()->CachedCount(); }

void BM_BrowserInterfaceBlocking(benchmark::State& state) {
    const Comic& comic = Generated();
    auto* application = static_cast<TimingApplication*>(qApp);
    double buildMilliseconds = 0;
    QElapsedTimer wall;
    qint64 wallNanoseconds = 0;
    double cpuBefore = 0;
    double cpuMilliseconds = 0;
    for (auto _ : state) {
        ReaderSettings settings;
        settings.SetThumbnailSize(ThumbnailSize);
        PageBrowserView browser(nullptr);
        browser.SetSettings(settings);
        browser.SetComic(comic.path.c_str());
        browser.resize(ThumbnailSize + 40, 800);
        cpuBefore = ProcessCpuMilliseconds();
        wall.start();
        QElapsedTimer timer;
        timer.start();
        browser.show(); // builds the column and starts the first reader
        buildMilliseconds = timer.nsecsElapsed() / 1e6;
        application->busyMilliseconds = 0;
        application->resultMilliseconds.clear();
        // The column reads only the rows near its view: it is scrolled on, a screen at a
        // time, whenever those are in.
        // Sleeps until something arrives: processEvents with a time limit never waits, and
        // its spinning would take a core from the readers being measured.
        QTimer wake;
        wake.start(20);
        while (LoadedThumbnails(browser) < PageCount) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (browser.PendingThumbnails() == 0)
                browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->value() + browser.viewport()->height());
        }
        wallNanoseconds += wall.nsecsElapsed();
        cpuMilliseconds += ProcessCpuMilliseconds() - cpuBefore;
    }
    const std::vector<double>& results = application->resultMilliseconds;
    double sum = 0;
    for (double value : results)
        sum += value;
    state.counters["slot_ms_mean"] = results.empty() ? 0 : sum / results.size();
    state.counters["slot_ms_max"] = results.empty() ? 0 : *std::max_element(results.begin(), results.end());
    state.counters["busy_ms_per_thumbnail"] = application->busyMilliseconds / PageCount;
    state.counters["build_column_ms"] = buildMilliseconds;
    const double rate = PageCount * state.iterations() / (wallNanoseconds / 1e9);
    state.counters["thumbnails_per_s"] = rate;
    state.counters["cpu_ms_per_thumbnail"] = cpuMilliseconds / (PageCount * state.iterations());
    // The floor's own figures from this run, beside the browser's.
    if (floorThumbnailsPerSecond > 0) {
        state.counters["floor_thumbnails_per_s"] = floorThumbnailsPerSecond;
        state.counters["floor_over_browser"] = floorThumbnailsPerSecond / rate;
        state.counters["floor_cpu_ms_per_thumbnail"] = floorCpuMillisecondsPerThumbnail;
    }
}
BENCHMARK(BM_BrowserInterfaceBlocking)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimingApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
