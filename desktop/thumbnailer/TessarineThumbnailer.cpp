// tessarine-thumbnailer INPUT OUTPUT SIZE: writes the cover of the comic INPUT as a
// PNG of at most SIZE x SIZE pixels to OUTPUT, for file managers that follow the
// desktop's thumbnailer convention. On failure it says why in one line on stderr,
// exits non-zero and leaves OUTPUT untouched.
#include "libraries/ComicCover.h"

#include "ComicOpenCheck.h"
#include "VException.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>

namespace {

int Fail(const QString& input, const QString& reason) {
    QString line = reason.simplified();
    std::fprintf(stderr, "tessarine-thumbnailer: %s: %s\n", input.toLocal8Bit().constData(),
                 line.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // The application object gives the image plugins (JPEG and the like) their paths.
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tessarine-thumbnailer INPUT OUTPUT SIZE\n");
        return 2;
    }
    QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    bool sizeValid = false;
    const int size = QString::fromLocal8Bit(argv[3]).toInt(&sizeValid);
    if (!sizeValid || size <= 0 || size > 4096)
        return Fail(input, QStringLiteral("The size must be a number of pixels from 1 to 4096."));
    // Some file managers hand over a file URI rather than a path.
    if (input.startsWith(QLatin1String("file://")))
        input = QUrl(input).toLocalFile();

    // The same words the window uses for a file it cannot open (empty, gone, not a comic).
    try {
        Velloran::ComicOpenCheck::Check(input.toUtf8().toStdString());
    } catch (const Velloran::VException& failure) {
        return Fail(input, QString::fromUtf8(failure.what()));
    }

    const ComicCover::Result cover = ComicCover::Render(input, size, Velloran::PageOrderNatural);
    if (cover.image.isNull())
        return Fail(input, cover.error.isEmpty() ? QStringLiteral("No cover could be made.") : cover.error);

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return Fail(input, QStringLiteral("%1 cannot be written: %2").arg(output, out.errorString()));
    QImageWriter writer(&out, "png");
    if (!writer.write(cover.image)) {
        out.cancelWriting();
        return Fail(input, QStringLiteral("The thumbnail could not be encoded: %1").arg(writer.errorString()));
    }
    if (!out.commit())
        return Fail(input, QStringLiteral("%1 cannot be written: %2").arg(output, out.errorString()));
    return 0;
}
