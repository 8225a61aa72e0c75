// A tall strip page (800 x 45,000, scan-like) shown 600 wide: decoding one 512-row
// band near its middle, or a screenful of bands, against decoding the whole page at
// display size as the page view does. "MiB" is the memory the result holds.
#include "TestImages.h"
#include "common/DesktopComicUtilities.h"
#include "reading/PageBandDecoder.h"
#include "reading/ScaledImageDecoder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <array>
#include <cstdlib>

namespace {

const QSize PageSize(800, 45000);
constexpr int DisplayWidth = 600;
constexpr int BandRows = 512;

// 0: JPEG, 1: PNG.
const QByteArray& Encoded(int kind) {
    static std::array<QByteArray, 2> encoded;
    if (encoded[0].isEmpty()) {
        encoded[0] = TestSupport::MakeScanLikePage(3, PageSize.width(), PageSize.height());
        QImage page = QImage::fromData(encoded[0]);
        QBuffer buffer(&encoded[1]);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
    }
    return encoded[kind];
}

const char* Name(int kind) { return kind == 0 ? "JPEG" : "PNG"; }

void Label(benchmark::State& state, const QImage& image) {
    state.counters["MiB"] = double(image.sizeInBytes()) / (1 << 20);
    state.SetLabel(std::string(Name(int(state.range(0)))) + ", " +
                   std::to_string(Encoded(int(state.range(0))).size() / 1024) + " KiB");
}

void WholePageAtDisplayWidth(benchmark::State& state) {
    const QByteArray& bytes = Encoded(int(state.range(0)));
    QImage image;
    for (auto _ : state) {
        image = ScaledImageDecoder::Decode(bytes, QSize(DisplayWidth, PageSize.height())).image;
        if (image.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
    Label(state, image);
}

// `bands` bands from the middle of the page down: 1 is the next band scrolled into
// view, 4 about a screen with its margin.
void BandsAtDisplayWidth(benchmark::State& state) {
    const QByteArray& bytes = Encoded(int(state.range(0)));
    const int bands = int(state.range(1));
    const PageBandDecoder decoder(bytes);
    const int middle = PageBandDecoder::HeightAt(PageSize, DisplayWidth) / 2;
    QImage image;
    for (auto _ : state) {
        for (int i = 0; i < bands; ++i) {
            image = decoder.Decode(DisplayWidth, middle + i * BandRows, BandRows).image;
            if (image.isNull())
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    Label(state, image);
    state.counters["MiB"] = state.counters["MiB"] * bands;
}

// Scrolling down the whole page: every band in turn from one decoder, as the view
// asks for them. Time per iteration is the walk; "ms/band" what each band cost.
void WalkDownThePage(benchmark::State& state) {
    const QByteArray& bytes = Encoded(int(state.range(0)));
    const int shown = PageBandDecoder::HeightAt(PageSize, DisplayWidth);
    const int bands = (shown + BandRows - 1) / BandRows;
    QImage image;
    for (auto _ : state) {
        const PageBandDecoder decoder(bytes);
        for (int top = 0; top < shown; top += BandRows) {
            image = decoder.Decode(DisplayWidth, top, BandRows).image;
            if (image.isNull())
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    Label(state, image);
    state.counters["ms/band"] = benchmark::Counter(bands / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(WalkDownThePage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(WholePageAtDisplayWidth)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(BandsAtDisplayWidth)
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly();

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    // The page is past the reader's default limit when decoded whole.
    DesktopComicUtilities::ApplyImageAllocationLimit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
