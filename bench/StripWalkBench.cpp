// Memory of the continuous view over a walk to the end of a strip and back: a comic
// tab showing a 40-page strip of 800 x 9600 PNG pages, a screen down at a time to the
// last page and up again, each screen waited for until its bands are drawn. Then a
// 10,000-page strip opened and taken to its last page with Ctrl+End.
//
// ScrollFrames scrolls the 40-page strip down by wheel notches and touchpad pixels at the
// pace of a 60 Hz screen and times each frame on the interface thread: the event, the
// paint of what scrolled in and whatever else the thread did in that frame (bands
// arriving). "max_ms", "p99_ms" and "median_ms" are frame times, "over_16ms" the frames
// past a 60 Hz frame; "max_ms_scroll_only" the longest frame in which no band arrived;
// "max_cpu_ms" the most processor time the thread itself spent on one frame (on a shared
// machine a frame's wall time also holds the time the thread waited for a core).
//
// "peak_MiB" is the growth of the process's peak resident memory over the baseline (the
// program with an empty tab shown); "budget_MiB" is the page memory budget it must stay
// within. "kept_MiB" is what the view held at the end; "screens" the steps walked.

#include "common/ReaderSettings.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "common/DesktopComicUtilities.h"
#include "reading/ComicViewWidget.h"
#include "reading/ContinuousLayout.h"
#include "reading/ContinuousView.h"
#include "reading/ReadingSession.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QColor Markers[] = {Qt::magenta, Qt::cyan, Qt::yellow, Qt::red, Qt::blue, Qt::green};

// Horizontal bands of the marker colours, the cycle running on across pages.
std::string StripPage(int index, int width, int height, int band) {
    QImage image(width, height, QImage::Format_RGB32);
    const int bandsPerPage = (height + band - 1) / band;
    for (int i = 0; i < bandsPerPage; ++i) {
        const QColor colour = Markers[(index * bandsPerPage + i) % 6];
        for (int y = i * band; y < std::min(height, (i + 1) * band); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), width, colour.rgb());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string MakeStrip(const TestSupport::TempDir& folder, const char* name, int pages, int width, int height) {
    std::vector<TestSupport::ArchiveEntry> entries;
    // Pages repeat every six, so a long strip is quick to write.
    std::vector<std::string> made;
    for (int i = 0; i < std::min(pages, 6); ++i)
        made.push_back(StripPage(i, width, height, 240));
    for (int i = 0; i < pages; ++i)
        entries.push_back({"p" + std::to_string(100000 + i) + ".png", made[size_t(i % 6)]});
    const std::string path = folder.File(name);
    TestSupport::WriteZip(path, entries, false);
    return path;
}

// Starts the peak over from the memory in use now, so making the comics does not count.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return 0;
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool Until(const std::function<bool()>& done, int milliseconds = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

// The options every panel of the benchmark reads.
ReaderSettings& BenchSettings() {
    static ReaderSettings* settings = new ReaderSettings;
    return *settings;
}

ContinuousView* OpenStrip(std::unique_ptr<ComicViewWidget>& tab, const std::string& path) {
    tab = std::make_unique<ComicViewWidget>(path.c_str(), BenchSettings());
    tab->resize(1000, 900);
    tab->show();
    tab->Session().SetView(Velloran::PageLayoutContinuous);
    ContinuousView* strip = tab->Continuous()->View();
    Until([&] { return tab->Session().NumberOfPages() > 0 && strip->PendingRequests() == 0; });
    return strip;
}

void WalkToTheEndAndBack(benchmark::State& state) {
    TestSupport::TempDir folder;
    const std::string path = MakeStrip(folder, "strip.cbz", 40, 800, 9600);
    const double budget = double(BenchSettings().PageMemoryBudget()) / (1 << 20);
    for (auto _ : state) {
        std::unique_ptr<ComicViewWidget> tab;
        ResetPeak();
        const long baseline = StatusKiB("VmHWM");
        ContinuousView* strip = OpenStrip(tab, path);
        int screens = 0;
        for (int direction : {Qt::Key_PageDown, Qt::Key_PageUp}) {
            for (;;) {
                const qint64 before = strip->ScrollOffset();
                Key(strip, direction);
                if (strip->ScrollOffset() == before)
                    break;
                ++screens;
                Until([&] { return strip->PendingRequests() == 0; });
            }
        }
        state.counters["peak_MiB"] = double(StatusKiB("VmHWM") - baseline) / 1024;
        state.counters["kept_MiB"] = double(strip->KeptBytes()) / (1 << 20);
        state.counters["screens"] = screens;
        state.counters["budget_MiB"] = budget;
    }
}

void ScrollFrames(benchmark::State& state) {
    TestSupport::TempDir folder;
    const std::string path = MakeStrip(folder, "frames.cbz", 40, 800, 9600);
    for (auto _ : state) {
        std::unique_ptr<ComicViewWidget> tab;
        ContinuousView* strip = OpenStrip(tab, path);
        QWidget* viewport = strip->viewport();
        std::vector<double> frames;
        double longestWithoutBand = 0;
        double mostCpu = 0;
        // Notches (a line each), then a touchpad's small pixel steps, then notches back up.
        const struct {
            QPoint pixels;
            QPoint angle;
            int count;
        } runs[] = {{{}, {0, -120}, 300}, {{0, -12}, {0, -24}, 600}, {{}, {0, 120}, 300}};
        for (const auto& run : runs) {
            for (int i = 0; i < run.count; ++i) {
                QElapsedTimer frame;
                frame.start();
                const qint64 keptBefore = strip->KeptBytes();
                const double cpuBefore = ThreadCpuMs();
                QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), run.pixels, run.angle,
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(viewport, &wheel);
                QCoreApplication::processEvents(); // the paint, and bands that came meanwhile
                frames.push_back(double(frame.nsecsElapsed()) / 1e6);
                mostCpu = std::max(mostCpu, ThreadCpuMs() - cpuBefore);
                if (strip->KeptBytes() == keptBefore)
                    longestWithoutBand = std::max(longestWithoutBand, frames.back());
                // The rest of the frame: workers decode, the thread waits for the next one
                // without spinning (two cores are shared with the decoders).
                if (frame.elapsed() < 16) {
                    QEventLoop rest;
                    QTimer::singleShot(16 - int(frame.elapsed()), &rest, &QEventLoop::quit);
                    rest.exec();
                }
            }
        }
        std::sort(frames.begin(), frames.end());
        state.counters["frames"] = double(frames.size());
        state.counters["median_ms"] = frames[frames.size() / 2];
        state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
        state.counters["max_ms"] = frames.back();
        state.counters["max_ms_scroll_only"] = longestWithoutBand;
        state.counters["max_cpu_ms"] = mostCpu;
        state.counters["over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
    }
}

void TenThousandPagesToTheEnd(benchmark::State& state) {
    TestSupport::TempDir folder;
    const std::string path = MakeStrip(folder, "long.cbz", 10000, 200, 2400);
    for (auto _ : state) {
        std::unique_ptr<ComicViewWidget> tab;
        const long baseline = StatusKiB("VmRSS");
        ContinuousView* strip = OpenStrip(tab, path);
        const long opened = StatusKiB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        // what Ctrl+End asks of a tab in the continuous view
        tab->Continuous()->GoToPage(tab->Session().NumberOfPages() - 1);
        Until([&] { return strip->PendingRequests() == 0; });
        state.counters["last_page_ms"] = double(timer.elapsed());
        state.counters["at_last_page"] = strip->CurrentPosition().page == 9999 ? 1 : 0;
        state.counters["open_MiB"] = double(opened - baseline) / 1024;
        state.counters["growth_at_end_MiB"] = double(StatusKiB("VmRSS") - opened) / 1024;
        // The bands of the first screen stay kept within the budget beside those of the last.
        state.counters["kept_MiB"] = double(strip->KeptBytes()) / (1 << 20);
    }
}

} // namespace

BENCHMARK(WalkToTheEndAndBack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TenThousandPagesToTheEnd)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    DesktopComicUtilities::ApplyImageAllocationLimit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
