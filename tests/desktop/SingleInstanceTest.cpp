// The hand-off between a later launch and the running window, both ends in one test
// process: the launching side runs on a thread of its own, as it blocks.
#include "EventLoopWait.h"
#include "common/NativePath.h"
#include "window/SingleInstance.h"
#include "TempDir.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Hands the files over from another thread while this one serves; the result once done.
    bool HandOffFromAnotherLaunch(const QStringList& files) {
        std::atomic<int> result{-1};
        std::thread launch([&] {
            SingleInstance later(_socket);
            result = later.HandOff(files, 3000) ? 1 : 0;
        });
        TestSupport::ProcessEventsUntil([&] { return result >= 0; });
        launch.join();
        return result == 1;
    }

    TestSupport::TempDir _folder;
    QString _socket = QString::fromStdString(_folder.File("test.socket"));
};

TEST_F(SingleInstanceTest, RunningInstanceReceivesAnyPathsExactly) {
    SingleInstance running(_socket);
    ASSERT_TRUE(running.Listen());
    QSignalSpy received(&running, &SingleInstance::FilesReceived);
    const QStringList files = {"/comics/My Comic.cbz", QString::fromUtf8("/comics/\u00e9t\u00e9\nnext line%41.cbr"),
                               "/comics/100% done.cbz", NativePath::Decode(QByteArray("/comics/Caf\xe9.cbz"))};
    ASSERT_TRUE(HandOffFromAnotherLaunch(files));
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.front().front().toStringList(), files);

    // A launch with nothing to open only brings the window forward.
    ASSERT_TRUE(HandOffFromAnotherLaunch({}));
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return received.count() == 2; }));
    EXPECT_TRUE(received.back().front().toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, WithNoneRunningTheLaunchStartsItselfAndReplacesALeftoverSocket) {
    EXPECT_FALSE(SingleInstance(_socket).HandOff({"/comics/a.cbz"}, 1000));
    // A crashed run leaves its socket file behind.
    QFile leftover(_socket);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance running(_socket);
    EXPECT_TRUE(running.Listen());
    // A second instance finds the first one answering and stays out of its way.
    SingleInstance second(_socket);
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(HandOffFromAnotherLaunch({"/comics/a.cbz"}));
}

TEST_F(SingleInstanceTest, ForeignTalkIsCutOffWithoutOpeningAnything) {
    SingleInstance running(_socket);
    ASSERT_TRUE(running.Listen());
    QSignalSpy received(&running, &SingleInstance::FilesReceived);
    QLocalSocket stranger;
    stranger.connectToServer(_socket);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write("GET / HTTP/1.0\n\n");
    stranger.flush();
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0);
}

} // namespace
