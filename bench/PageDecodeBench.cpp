// Decoding one 1988x3056 comic page at display size (fitted into 1000x1000, as the
// page view and previews ask for) from JPEG, AVIF and JPEG XL. The page is a
// drawn picture with gradients, shapes and text, so the encoders do real work.
#include "ModernImages.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <array>
#include <cstdlib>
#include <random>

namespace {

const QSize PageSize(1988, 3056);
const QSize DisplayBox(1000, 1000);

QImage DrawnPage() {
    QImage page(PageSize, QImage::Format_RGB32);
    QPainter painter(&page);
    QLinearGradient sky(0, 0, 0, PageSize.height());
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(240, 200, 120));
    painter.fillRect(page.rect(), sky);
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor(random() % 256, random() % 256, random() % 256));
        painter.setPen(QPen(Qt::black, 4));
        painter.drawEllipse(random() % PageSize.width(), random() % PageSize.height(), 40 + random() % 200,
                            40 + random() % 200);
    }
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    for (int row = 0; row < 30; ++row)
        painter.drawText(80, 120 + row * 95, QStringLiteral("Panel %1: the quick brown fox jumps over the dog").arg(row));
    return page;
}

QByteArray Jpeg(const QImage& page) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 85);
    return bytes;
}

// 0: JPEG, 1: AVIF, 2: JPEG XL.
const QByteArray& Encoded(int kind) {
    static std::array<QByteArray, 3> encoded;
    if (encoded[0].isEmpty()) {
        const QImage page = DrawnPage();
        encoded = {Jpeg(page), TestSupport::EncodeWithMagick(page, "avif", 60), TestSupport::EncodeJxl(page, 1.5f)};
    }
    return encoded[kind];
}

void DecodeAtDisplaySize(benchmark::State& state) {
    const QByteArray& bytes = Encoded(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize full = reader.size();
        reader.setScaledSize(full.scaled(DisplayBox, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
    static const char* const names[] = {"JPEG", "AVIF", "JPEG XL"};
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(bytes.size() / 1024) + " KiB");
}

} // namespace

BENCHMARK(DecodeAtDisplaySize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

int main(int argc, char** argv) {
    // Fonts for the drawn page need a GUI application; no window is shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
