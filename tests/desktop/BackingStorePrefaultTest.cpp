// A backing store made ahead at the screen's size still ends at the window's own size,
// holding the window's own frame, whether its buffer is kept or made again; the worker
// touching the buffer is stopped before the first frame may free it (without that, the
// smallest window's case crashes).
#include "window/BackingStorePrefault.h"

#include <QBackingStore>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

TEST(BackingStorePrefault, TheFirstFrameIsTheWindowsOwnAtEverySize) {
    QThreadPool pool;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Smaller than half the screen (the buffer is made again), most of it, all of it.
    for (const QSize size : {QSize(200, 150), screen * 3 / 4, screen}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0xa0, 0x40));
        window.setPalette(palette);
        window.resize(size);
        BackingStorePrefault::Start(window, pool);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        pool.waitForDone();
        window.repaint();

        QBackingStore* store = window.backingStore();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->size(), size);
        const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
        ASSERT_NE(image, nullptr);
        EXPECT_GE(image->width(), size.width());
        EXPECT_GE(image->height(), size.height());
        EXPECT_EQ(image->pixelColor(size.width() - 1, size.height() - 1), QColor(0x20, 0xa0, 0x40));
    }
}
