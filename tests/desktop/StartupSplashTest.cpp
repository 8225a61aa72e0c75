// The splash closes once the window is on screen, and what waits for that then runs once.
#include "window/StartupSplash.h"

#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QPixmap Picture() {
    QPixmap picture(40, 30);
    picture.fill(Qt::darkCyan);
    return picture;
}

} // namespace

TEST(StartupSplash, ClosesAndRunsTheRestOnceWhenTheWindowIsOnScreen) {
    StartupSplash splash(Picture());
    splash.ShowPainted();
    EXPECT_TRUE(splash.isVisible());

    QWidget window;
    window.resize(200, 150);
    window.show();
    int calls = 0;
    splash.FinishOn(window, [&calls] { ++calls; });
    // Never from inside the call: the window's first frame comes before what follows it.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, 5000));
    EXPECT_FALSE(splash.isVisible());
    // Past the wait for a window that never shows: that must not run the rest again.
    QTest::qWait(1200);
    EXPECT_EQ(calls, 1);
}

TEST(StartupSplash, AWindowNeverShownStillGetsTheRestAfterTheWait) {
    StartupSplash splash(Picture());
    splash.ShowPainted();
    QWidget window;
    int calls = 0;
    splash.FinishOn(window, [&calls] { ++calls; });
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, 5000));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(calls, 1);
}
