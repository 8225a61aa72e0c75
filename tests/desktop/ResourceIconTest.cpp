// Icons named by a ".png" file are read by the program's own engine; they must look and
// behave as the toolkit's would.
#include "TempDir.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

using TestSupport::TempDir;

namespace {

// Distinct halves and a transparent corner: scaling, mode effects and alpha all show.
QImage Picture() {
    // The sides differ, so an icon fitted into a square request shows whether the aspect ratio was
    // kept.
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40));
    QPainter painter(&picture);
    painter.fillRect(16, 0, 16, 24, QColor(40, 60, 210));
    // Source mode overwrites pixels, alpha included. With the default mode, painting a transparent
    // colour would change nothing and the corner would stay red.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 6, 6, Qt::transparent);
    return picture;
}

// Adding a pixmap to an empty icon uses the toolkit's standard engine. Building the icon from the
// path would pick an engine by the file's suffix, and the comparison would then be of one engine
// with itself.
QIcon ToolkitIcon(const QString& path) {
    QIcon icon;
    icon.addPixmap(QPixmap(path));
    return icon;
}

// The white ground makes blending of transparent pixels visible, and the margin around the offset
// rectangle shows painting that lands in the wrong place.
QImage Painted(const QIcon& icon, QIcon::Mode mode) {
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(2, 3, 30, 30), Qt::AlignCenter, mode);
    return canvas;
}

struct Request {
    QSize size;
    qreal ratio;
    QIcon::Mode mode;
};

} // namespace

TEST(ResourceIcons, APngFileLooksAsTheToolkitsOwnIconInEverySizeModeAndRatio) {
    TempDir folder;
    const QString path = QString::fromStdString(folder.File("picture.png"));
    ASSERT_TRUE(Picture().save(path, "PNG"));
    // A JPEG under a ".png" name is still read, by the toolkit's guess.
    const QString misnamed = QString::fromStdString(folder.File("photo.png"));
    // JPEG has no alpha channel, so the picture is made opaque first. The explicit format
    // overrides the suffix in the name.
    ASSERT_TRUE(Picture().convertToFormat(QImage::Format_RGB32).save(misnamed, "JPEG"));

    // Sizes are in logical units: 16 at ratio 2.0 asks for up to 32 device pixels, and 20 at 1.5
    // for up to 30. The 64 x 64 request is larger than the 32 x 24 picture, so it shows what
    // happens when there is nothing bigger to give.
    const Request requests[] = {
        {QSize(32, 24), 1.0, QIcon::Normal},  {QSize(16, 16), 1.0, QIcon::Normal},
        {QSize(64, 64), 1.0, QIcon::Normal},  {QSize(16, 16), 1.0, QIcon::Disabled},
        {QSize(16, 16), 1.0, QIcon::Selected}, {QSize(16, 16), 2.0, QIcon::Normal},
        {QSize(20, 20), 1.5, QIcon::Disabled},
    };
    for (const QString& file : {path, misnamed}) {
        const QIcon ours(file);
        const QIcon toolkit = ToolkitIcon(file);
        ASSERT_FALSE(ours.isNull()) << file.toStdString();
        EXPECT_EQ(ours.availableSizes(), toolkit.availableSizes());
        for (const Request& request : requests) {
            SCOPED_TRACE(testing::Message() << file.toStdString() << " " << request.size.width() << "x"
                                            << request.size.height() << " at " << request.ratio << ", mode "
                                            << request.mode);
            const QPixmap mine = ours.pixmap(request.size, request.ratio, request.mode);
            const QPixmap theirs = toolkit.pixmap(request.size, request.ratio, request.mode);
            EXPECT_EQ(mine.size(), theirs.size());
            EXPECT_EQ(mine.devicePixelRatio(), theirs.devicePixelRatio());
            EXPECT_EQ(mine.toImage(), theirs.toImage());
            EXPECT_EQ(ours.actualSize(request.size, request.mode), toolkit.actualSize(request.size, request.mode));
        }
        EXPECT_EQ(Painted(ours, QIcon::Normal), Painted(toolkit, QIcon::Normal));
        EXPECT_EQ(Painted(ours, QIcon::Disabled), Painted(toolkit, QIcon::Disabled));
    }
}

TEST(ResourceIcons, AMissingOrBrokenFileIsANullIconAndAStreamedIconComesBackWhole) {
    TempDir folder;
    const QString broken = QString::fromStdString(folder.File("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A correct PNG signature with no valid chunk after it: the file is recognised as a PNG but
    // cannot be decoded.
    file.write("\x89PNG\r\n\x1a\n but nothing after the signature");
    // Closing flushes the buffered bytes, so the icon below reads the whole file.
    file.close();
    EXPECT_TRUE(QIcon(broken).isNull());
    EXPECT_TRUE(QIcon(QString::fromStdString(folder.File("missing.png"))).isNull());

    const QString path = QString::fromStdString(folder.File("picture.png"));
    ASSERT_TRUE(Picture().save(path, "PNG"));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QIcon(path);
    }
    QDataStream in(bytes);
    QString engine;
    in >> engine;
    EXPECT_EQ(engine, QStringLiteral("png")) << "a .png icon is not read by the program's own engine";
    // A streamed icon begins with its engine's key. Reading that key alone moved the stream on, so
    // it must go back to the start before the icon itself is read.
    in.device()->seek(0);
    QIcon back;
    in >> back;
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixmap(QSize(16, 16), 1.0).toImage(), ToolkitIcon(path).pixmap(QSize(16, 16), 1.0).toImage());
}
