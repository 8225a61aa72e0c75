// A comic of eight pages that each claim 16000 x 16000 pixels in a few bytes (PNG,
// JPEG XL, AVIF), every page read from the archive and decoded for display by two
// workers at once, as the page view's read-ahead does. Reports the process's peak
// resident memory; the decode limits keep it far below what the claims would cost.
#include "ComicFile.h"
#include "DecodeBombs.h"
#include "ModernImages.h"
#include "reading/ScaledImageDecoder.h"
#include "TempDir.h"
#include "TestArchive.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QtConcurrent>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>

namespace {

std::string BombComic(const TestSupport::TempDir& folder) {
    const QByteArray avif = TestSupport::AvifClaiming(
        TestSupport::EncodeWithMagick(QImage(16, 16, QImage::Format_RGB32), "avif", 90), 16000, 16000);
    const QByteArray png = TestSupport::PngHeaderClaiming(16000, 16000);
    const QByteArray jxl = TestSupport::JxlHeaderClaiming(16000, 16000);
    std::vector<TestSupport::ArchiveEntry> entries;
    const QByteArray* pages[] = {&jxl, &avif, &png, &jxl, &avif, &png, &jxl, &avif};
    const char* extensions[] = {"jxl", "avif", "png", "jxl", "avif", "png", "jxl", "avif"};
    for (int i = 0; i < 8; ++i)
        entries.push_back({"p" + std::to_string(i) + "." + extensions[i], pages[i]->toStdString()});
    const std::string path = folder.File("bombs.cbz");
    TestSupport::WriteZip(path, entries);
    return path;
}

void EightPageBombComic(benchmark::State& state) {
    TestSupport::TempDir folder;
    const std::string path = BombComic(folder);
    QThreadPool workers;
    workers.setMaxThreadCount(2);
    for (auto _ : state) {
        const std::unique_ptr<Velloran::ComicFile> comic = Velloran::ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
        std::atomic<int> shown{0};
        QList<int> pages;
        for (int i = 0; i < comic->NumberOfPages(); ++i)
            pages.append(i);
        QtConcurrent::blockingMap(&workers, pages, [&](int page) {
            Velloran::VByteArray bytes;
            comic->GetPage(page, bytes);
            const ScaledImageDecoder::Result decoded = ScaledImageDecoder::Decode(
                QByteArray(bytes.ConstData(), bytes.Size()), QSize(1920, 1080));
            if (!decoded.image.isNull())
                ++shown;
        });
        if (comic->NumberOfPages() != 8 || shown != 0)
            state.SkipWithError("the comic did not read as eight refused pages");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(EightPageBombComic)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
