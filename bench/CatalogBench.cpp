// Catalogs from a server on loopback, each beside its floor in the same run:
//   FirstPage/streamed   the first page of a streamed 120-page comic, from opening the
//                        entry to the page decoded (pages fetched at the shown width)
//   FirstPage/disk       the same comic's first page opened from a file on disk
//   Feed10000            a feed of 10,000 entries fetched, listed and scrolled to its end
//                        with covers fetched as rows show; "max_stall_ms" is the longest
//                        time the interface thread did not answer, "max_stall_cpu_ms" the
//                        processor time that thread itself spent in its longest busy
//                        stretch (the rest of a stall is the loaded machine's turn),
//                        "ui_cpu_ms" its processor time for the whole run, "covers" the
//                        covers fetched and "load1" the load average when it ended.

#include "EventLoopWait.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"
#include "catalogs/CatalogEntryModel.h"
#include "catalogs/CatalogPanel.h"
#include "common/ReaderSettings.h"
#include "catalogs/StreamedPageSource.h"
#include "common/WorkerPool.h"
#include "document/ComicDocument.h"
#include "reading/PageLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QRegularExpression>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

using TestSupport::LoopbackHttpServer;

namespace {

constexpr int Pages = 120;
const QSize Shown(1000, 1500);

// Pages with the detail of scanned art, so decoding costs what it costs in real comics.
QByteArray Jpeg(int width, int height, int index) { return TestSupport::MakeScanLikePage(index, width, height); }

struct Fixture {
    TestSupport::TempDir folder;
    LoopbackHttpServer server;
    std::string comic;
    std::unique_ptr<CatalogClient> client;

    Fixture() {
        // The comic on disk holds pages as wide as the server sends them for this view.
        std::vector<TestSupport::ArchiveEntry> entries;
        for (int page = 0; page < Pages; ++page) {
            const QByteArray jpeg = Jpeg(1024, 1536, page);
            entries.push_back({"page" + std::to_string(1000 + page) + ".jpg", jpeg.toStdString()});
        }
        comic = folder.File("comic.cbz");
        TestSupport::WriteZip(comic, entries, false);
        server.SetFallback([entries](const QString& path) -> LoopbackHttpServer::Response {
            static const QRegularExpression page(QStringLiteral("^/stream/(\\d+)\\?width=(\\d+)$"));
            const QRegularExpressionMatch match = page.match(path);
            if (!match.hasMatch() || match.captured(1).toInt() >= Pages)
                return {404, "text/plain", "no"};
            return {200, "image/jpeg", QByteArray::fromStdString(entries[match.captured(1).toUInt()].bytes)};
        });
        CatalogClient::Options options;
        options.cacheFolder = QString::fromStdString(folder.File("cache"));
        client = std::make_unique<CatalogClient>(options);
    }
};

// Made on first use, and ended by main while the event loop still runs.
std::unique_ptr<Fixture> shared;

Fixture& Shared() {
    if (!shared)
        shared = std::make_unique<Fixture>();
    return *shared;
}

// Processor time of the calling thread, in milliseconds.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

double FirstPage(PageLoader& loader) {
    bool ready = false;
    QObject::connect(&loader, &PageLoader::PageReady, [&](int page) { ready = ready || page == 0; });
    QElapsedTimer timer;
    timer.start();
    const auto request = [&] {
        loader.SetPosition(0, 0, Shown, 2, 0);
        loader.Request(0, Shown, true);
    };
    if (loader.OpenStatus() == PageLoader::Status::Open)
        request();
    else
        QObject::connect(&loader, &PageLoader::Opened, request);
    TestSupport::ProcessEventsUntil([&] { return ready; }, 30000);
    return timer.nsecsElapsed() / 1e6;
}

void FirstPageStreamed(benchmark::State& state) {
    Fixture& fixture = Shared();
    Velloran::CatalogPageStream stream;
    stream.hrefTemplate = fixture.server.Url("/").toString().toStdString() + "stream/{pageNumber}?width={maxWidth}";
    stream.pageCount = Pages;
    for (auto _ : state) {
        PageLoader loader;
        loader.Open(ComicDocument::Open("http://127.0.0.1/comic", std::make_shared<StreamedPageSource>(*fixture.client, stream)));
        state.SetIterationTime(FirstPage(loader) / 1000);
    }
}

void FirstPageFromDisk(benchmark::State& state) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        PageLoader loader;
        loader.Open(fixture.comic, Velloran::PageOrderNatural);
        state.SetIterationTime(FirstPage(loader) / 1000);
    }
}

void Feed10000(benchmark::State& state) {
    Fixture& fixture = Shared();
    QByteArray feed = "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>All</title>";
    for (int i = 0; i < 10000; ++i) {
        const QByteArray n = QByteArray::number(i);
        feed += "<entry><title>Issue " + n + "</title><author><name>Writer</name></author>"
                "<link rel=\"http://opds-spec.org/image/thumbnail\" href=\"/cover/" + n + "\" type=\"image/jpeg\"/>"
                "<link rel=\"http://opds-spec.org/acquisition\" href=\"/get/" + n + ".cbz\" type=\"application/zip\"/></entry>";
    }
    feed += "</feed>";
    fixture.server.Serve("/big", {200, "application/atom+xml", feed});
    const QByteArray cover = Jpeg(64, 96, 1);
    for (int i = 0; i < 10000; ++i)
        fixture.server.Serve("/cover/" + QString::number(i), {200, "image/jpeg", cover});
    double worst = 0;
    double worstCpu = 0;
    double uiCpu = 0;
    qsizetype covers = 0;
    for (auto _ : state) {
        const qsizetype coversBefore = fixture.server.Requests().filter(QStringLiteral("/cover/")).size();
        CatalogClient::Options options;
        options.cacheFolder = QString::fromStdString(fixture.folder.File("feedcache"));
        ReaderSettings settings;
        CatalogPanel panel(settings, [](const std::string&, std::shared_ptr<ComicDocument>, const QString&) {}, nullptr,
                           options);
        panel.resize(400, 800);
        panel.show();
        QElapsedTimer beat;
        beat.start();
        qint64 longest = 0;
        double busiest = 0;
        const double cpuStart = ThreadCpuMilliseconds();
        double cpuBeat = cpuStart;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = std::max(longest, beat.restart());
            const double cpu = ThreadCpuMilliseconds();
            busiest = std::max(busiest, cpu - cpuBeat);
            cpuBeat = cpu;
        });
        heartbeat.start(1);
        QElapsedTimer timer;
        timer.start();
        panel.Browse(fixture.server.Url("/big"));
        TestSupport::ProcessEventsUntil([&] { return panel.Model()->rowCount() == 10000; }, 60000);
        // Scrolled through in steps, as a reader dragging the bar would.
        QListView* list = panel.List();
        for (int row = 0; row < 10000; row += 250) {
            list->scrollTo(panel.Model()->index(row));
            TestSupport::ProcessEventsUntil([] { return false; }, 10);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        worst = std::max(worst, static_cast<double>(longest));
        worstCpu = std::max(worstCpu, busiest);
        uiCpu += ThreadCpuMilliseconds() - cpuStart;
        covers += fixture.server.Requests().filter(QStringLiteral("/cover/")).size() - coversBefore;
    }
    state.counters["max_stall_ms"] = worst;
    state.counters["max_stall_cpu_ms"] = worstCpu;
    state.counters["ui_cpu_ms"] = uiCpu / static_cast<double>(state.iterations());
    state.counters["covers"] = static_cast<double>(covers) / static_cast<double>(state.iterations());
    state.counters["load1"] = LoadAverage();
}

BENCHMARK(FirstPageStreamed)->Name("FirstPage/streamed")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FirstPageFromDisk)->Name("FirstPage/disk")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Feed10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    // The catalog thread and the page workers end before the application does.
    WorkerPool::Drain(&application, [] { QCoreApplication::quit(); });
    QApplication::exec();
    return 0;
}
