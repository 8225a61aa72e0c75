// The page browser over a huge comic: a real PageBrowserView over its own page loader,
// shown, then dragged through the whole list in steps and flung through it without
// waiting, as a reader scrolls.
//  - stall_ms_max: the longest the interface thread spent on one event (or on
//    showing the column), i.e. how long a key press such as Ctrl+Q could wait;
//    stall_cpu_ms_max: the same in the thread's CPU time, apart from waits for a core.
//  - open_ms: from show() until the first screen of thumbnails is in.
//  - rss_growth_mb: resident memory after the run less before the browser was
//    made; peak_rss_growth_mb: the same for the peak. cache_kb: thumbnails kept.
// Run for 2,000 and 20,000 pages, the memory figures should not follow the page count.
// The comics (tiny pages, so the archive stays small) are made once in
// $TMPDIR/tessarine-bench (default /tmp).
// Run: build/bench/PageBrowserBench
#include "common/ReaderSettings.h"
#include "reading/PageBrowserView.h"
#include "reading/PageThumbnailModel.h"
#include "TestArchive.h"
#include "TestImages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int ThumbnailSize = 150;

std::string BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tessarine-bench";
}

std::string Comic(int pages) {
    std::filesystem::create_directories(BenchFolder());
    const std::string path = BenchFolder() + "/browser-" + std::to_string(pages) + ".cbz";
    if (std::filesystem::exists(path))
        return path;
    std::vector<std::string> distinct;
    for (int i = 0; i < 8; ++i)
        distinct.push_back(TestSupport::ToStdString(TestSupport::MakeImageBytes(60, 90, QColor::fromHsv(i * 40, 200, 200))));
    std::vector<TestSupport::ArchiveEntry> entries;
    for (int page = 0; page < pages; ++page) {
        char name[40];
        std::snprintf(name, sizeof(name), "Comic/page%05d.png", page);
        entries.push_back({name, distinct[page % distinct.size()]});
    }
    TestSupport::WriteZip(path + ".part", entries, false);
    std::filesystem::rename(path + ".part", path);
    return path;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// CPU time of the calling thread: on a machine shared with other work the wall time of
// an event includes the waits for a core.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times every event the interface thread handles at the top level.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = ThreadCpuMilliseconds();
        const bool handled = QApplication::notify(receiver, event);
        longestMilliseconds = std::max(longestMilliseconds, timer.nsecsElapsed() / 1e6);
        longestCpuMilliseconds = std::max(longestCpuMilliseconds, ThreadCpuMilliseconds() - cpuBefore);
        --_depth;
        return handled;
    }

    double longestMilliseconds = 0;
    double longestCpuMilliseconds = 0;

private:
    int _depth = 0;
};

// The rows on screen have their thumbnails and nothing is pending.
bool Settled(const PageBrowserView& browser, int pages) {
    const PageThumbnailModel& model = *browser.Model();
    if (model.rowCount() != pages || model.PendingCount() != 0)
        return false;
    const int x = browser.viewport()->width() / 2;
    for (int y = 0; y < browser.viewport()->height(); y += 20) {
        const QModelIndex row = browser.indexAt(QPoint(x, y));
        if (row.isValid() && row.data(Qt::DecorationRole).isNull())
            return false;
    }
    return true;
}

// Sleeps until something arrives: processEvents with a time limit never waits, and its
// spinning would take a core from the readers being measured.
void WaitUntilSettled(const PageBrowserView& browser, int pages) {
    QTimer wake;
    wake.start(5);
    while (!Settled(browser, pages))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_PageBrowser(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = Comic(pages);
    auto* application = static_cast<TimingApplication*>(qApp);
    double openMilliseconds = 0, showMilliseconds = 0, showCpuMilliseconds = 0;
    double rssBefore = 0, rssAfter = 0, peakBefore = 0, peakAfter = 0;
    qint64 cacheBytes = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        rssBefore = ResidentMegabytes();
        peakBefore = PeakMegabytes();
        application->longestMilliseconds = 0;
        application->longestCpuMilliseconds = 0;
        {
            ReaderSettings settings;
            settings.SetThumbnailSize(ThumbnailSize);
            PageBrowserView browser(nullptr);
            browser.SetSettings(settings);
            browser.SetComic(path.c_str());
            browser.resize(ThumbnailSize + 40, 900);
            QElapsedTimer timer;
            timer.start();
            const double showCpuBefore = ThreadCpuMilliseconds();
            browser.show();
            showMilliseconds = timer.nsecsElapsed() / 1e6;
            showCpuMilliseconds = ThreadCpuMilliseconds() - showCpuBefore;
            WaitUntilSettled(browser, pages);
            openMilliseconds = timer.nsecsElapsed() / 1e6;

            // Dragged through the list in 40 steps, each read before the next.
            QScrollBar* bar = browser.verticalScrollBar();
            for (int step = 1; step <= 40; ++step) {
                bar->setValue(bar->maximum() * step / 40);
                WaitUntilSettled(browser, pages);
            }
            // Flung back to the top without waiting for anything on the way.
            for (int step = 400; step >= 0; --step) {
                bar->setValue(bar->maximum() * step / 400);
                QCoreApplication::processEvents();
            }
            WaitUntilSettled(browser, pages);
            cacheBytes = browser.Model()->CachedBytes();
            rssAfter = ResidentMegabytes();
            peakAfter = PeakMegabytes();
        }
        QCoreApplication::processEvents();
    }
    state.counters["stall_ms_max"] = std::max(application->longestMilliseconds, showMilliseconds);
    state.counters["stall_cpu_ms_max"] = std::max(application->longestCpuMilliseconds, showCpuMilliseconds);
    state.counters["open_ms"] = openMilliseconds;
    state.counters["rss_growth_mb"] = rssAfter - rssBefore;
    state.counters["peak_rss_growth_mb"] = peakAfter - peakBefore;
    state.counters["cache_kb"] = cacheBytes / 1024.0;
}
BENCHMARK(BM_PageBrowser)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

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
