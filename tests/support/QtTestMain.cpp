// Entry point of every desktop test: a private HOME and XDG folders per process,
// the offscreen platform, and no dialog that could block the run.
#include "DialogScript.h"
#include "TempDir.h"
#include "common/WorkerPool.h"

#include <QApplication>
#include <QImageReader>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    TestSupport::TempDir home;
    const std::string base = home.Path();
    const std::pair<const char*, std::string> folders[] = {
        {"HOME", base},
        {"XDG_CONFIG_HOME", base + "/.config"},
        {"XDG_DATA_HOME", base + "/.local/share"},
        {"XDG_CACHE_HOME", base + "/.cache"},
        {"XDG_RUNTIME_DIR", base + "/runtime"},
    };
    for (const auto& [name, path] : folders) {
        std::filesystem::create_directories(path);
        setenv(name, path.c_str(), 1);
    }
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication application(argc, argv);
    {
        // Windows under test start the version check: keep it on a closed loopback
        // port instead of the placeholder host, so no test leaves this machine.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Velloran", "Tessarine");
        settings.setValue("VersionCheck/Host", "127.0.0.1");
        settings.setValue("VersionCheck/Port", 9);
    }
    UserDialogs::SetHandlers(FailingDialogHandlers());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the program does: background reads still running end with the event loop on.
    WorkerPool::Drain(&application, [] { QCoreApplication::quit(); });
    QApplication::exec();
    return result;
}
