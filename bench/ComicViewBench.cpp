// Opening a comic and turning a page in the page view, each beside its floor: reading the
// same entry's bytes and decoding them with QImageReader alone, timed in the same run.
// Pages load in the background: a turn is timed from the call to the new page drawn, at
// reading pace (the read-ahead had time to finish before the turn), and at key-repeat
// pace (turns in a row, each waited for).
//
//   ComicViewBench                      8 pages per comic (the figures are per page)
//   TESSARINE_BENCH_PAGES=120 ComicViewBench   the full-length comics
//
// "ratio" is the view's time over the floor's. "peak_MB_per_view" is the growth of the
// process's peak resident memory while one view opens the huge comic and turns up to five pages.

#include "ComicFile.h"
#include "common/ReaderSettings.h"
#include "reading/ComicView.h"
#include "reading/ReadingSession.h"
#include "common/DesktopComicUtilities.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "VByteArray.h"

#include <QApplication>
#include <QTimer>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// The options the benchmark's views read.
ReaderSettings& BenchSettings() {
    static ReaderSettings* settings = new ReaderSettings;
    return *settings;
}

using Clock = std::chrono::steady_clock;

struct ComicShape {
    int width;
    int height;
    int pages;
};

int PageCount(int fallback) {
    const char* pages = std::getenv("TESSARINE_BENCH_PAGES");
    return pages && std::atoi(pages) > 0 ? std::atoi(pages) : fallback;
}

// A page with gradients and text, so the JPEG decoder has real work per block.
std::string MakeJpegPage(int width, int height, int index) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 180) % 360, 160, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::black, std::max(2, width / 400)));
    for (int y = 0; y < height; y += height / 40)
        painter.drawLine(0, y, width, y + height / 10);
    QFont font = painter.font();
    font.setPixelSize(height / 20);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString("Page %1").arg(index + 1));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return std::string(bytes.constData(), bytes.size());
}

// Comics are made once per process in a temporary folder.
const std::string& ComicPath(const ComicShape& shape) {
    static TestSupport::TempDir folder;
    static std::map<std::string, std::string> made;
    const std::string name = std::to_string(shape.width) + "x" + std::to_string(shape.height) + "-" +
                             std::to_string(shape.pages) + ".cbz";
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    std::vector<TestSupport::ArchiveEntry> entries;
    for (int page = 0; page < shape.pages; ++page) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "page%03d.jpg", page);
        // Distinct bytes for the first two pages; later pages repeat them to keep set-up short.
        entries.push_back({entry, page < 2 ? MakeJpegPage(shape.width, shape.height, page) : entries[page % 2].bytes});
    }
    TestSupport::WriteZip(folder.File(name), entries, false);
    return made[name] = folder.File(name);
}

// Reading one page's bytes and decoding them, nothing else.
double FloorSeconds(const std::string& path, int page, int repeats) {
    DesktopComicUtilities::ApplyImageAllocationLimit();
    std::unique_ptr<Velloran::ComicFile> comic = Velloran::ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
    const std::string entry = comic->ImageList().at(page);
    double total = 0;
    // The first round is not timed: it warms the file cache and the decoder.
    for (int i = -1; i < repeats; ++i) {
        const auto start = Clock::now();
        Velloran::VByteArray bytes;
        comic->GetFile(entry.c_str(), bytes);
        QByteArray data(bytes.ConstData(), static_cast<qsizetype>(bytes.Size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
        if (i >= 0)
            total += std::chrono::duration<double>(Clock::now() - start).count();
        if (image.isNull())
            std::abort();
    }
    return total / repeats;
}

std::unique_ptr<ComicView> ShownView() {
    auto view = std::make_unique<ComicView>(BenchSettings(), nullptr);
    view->resize(1280, 900);
    view->show();
    return view;
}

// Renders the viewport now, as the window system would ask it to.
void DrawNow(ComicView& view) { benchmark::DoNotOptimize(view.viewport()->grab().cacheKey()); }

// Runs the event loop until the target page is on screen (or, with idle, until the
// read-ahead is done as well), then draws.
// It sleeps until something arrives: processEvents with a time limit never waits, and its
// spinning would take a core from the decoders being timed.
void WaitShown(ComicView& view, bool idle = false) {
    QTimer wake;
    wake.start(10);
    while (view.Waiting() || view.Session().NumberOfPages() == 0 || (idle && !view.Settled())) {
        if (view.Session().NumberOfPages() == 0 && !view.Waiting() && view.Session().CurrentPage() < 0)
            std::abort(); // the comic did not open
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    DrawNow(view);
}

long ResidentKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

void Report(benchmark::State& state, double viewSeconds, double floorSeconds) {
    state.counters["view_ms"] = viewSeconds * 1000;
    state.counters["floor_ms"] = floorSeconds * 1000;
    state.counters["ratio"] = viewSeconds / floorSeconds;
}

void BM_OpenToFirstPage(benchmark::State& state, ComicShape shape) {
    shape.pages = PageCount(shape.pages);
    const std::string& path = ComicPath(shape);
    const double floor = FloorSeconds(path, 0, shape.width > 3000 ? 1 : 4);
    double total = 0;
    for (auto _ : state) {
        auto view = ShownView();
        const auto start = Clock::now();
        view->Initialize(path.c_str(), 0);
        WaitShown(*view);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        WaitShown(*view, true); // no reads left running into the next round
    }
    Report(state, total / state.iterations(), floor);
}

void BM_PageForward(benchmark::State& state, ComicShape shape, bool readingPace) {
    shape.pages = PageCount(shape.pages);
    const std::string& path = ComicPath(shape);
    const double floor = FloorSeconds(path, 1, shape.width > 3000 ? 1 : 4);
    auto view = ShownView();
    view->Initialize(path.c_str(), 0);
    WaitShown(*view, true);
    double total = 0;
    for (auto _ : state) {
        if (view->Session().CurrentPage() + 2 >= view->Session().NumberOfPages()) {
            view->Session().SetPage(0);
            WaitShown(*view, true);
        }
        const auto start = Clock::now();
        view->Session().PageForward();
        WaitShown(*view);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (readingPace)
            WaitShown(*view, true);
    }
    Report(state, total / state.iterations(), floor);
}

void BM_PeakMemoryPerView(benchmark::State& state, ComicShape shape) {
    shape.pages = PageCount(shape.pages);
    const std::string& path = ComicPath(shape);
    double peakMegabytes = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // restart the peak from here
        const long before = ResidentKilobytes("VmRSS:");
        {
            auto view = ShownView();
            view->Initialize(path.c_str(), 0);
            WaitShown(*view, true);
            for (int turn = 0; turn < 5 && view->Session().CurrentPage() + 1 < view->Session().NumberOfPages(); ++turn) {
                view->Session().PageForward();
                WaitShown(*view, true);
            }
        }
        peakMegabytes = (ResidentKilobytes("VmHWM:") - before) / 1024.0;
    }
    state.counters["peak_MB_per_view"] = peakMegabytes;
}

const ComicShape Regular{2000, 3000, 8};
const ComicShape Huge{6000, 9000, 4};

BENCHMARK_CAPTURE(BM_OpenToFirstPage, 2000x3000, Regular)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_PageForward, 2000x3000_reading_pace, Regular, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_PageForward, 2000x3000_key_repeat, Regular, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_OpenToFirstPage, 6000x9000, Huge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_PageForward, 6000x9000_reading_pace, Huge, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_PageForward, 6000x9000_key_repeat, Huge, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_PeakMemoryPerView, 6000x9000, Huge)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
