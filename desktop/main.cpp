#include "window/BackingStorePrefault.h"
#include "window/ComicLaunchEvent.h"
#include "CatalogAddress.h"
#include "common/ReaderSettings.h"
#include "common/NativePath.h"
#include "common/ProgramTranslations.h"
#include "common/StartupTimeline.h"
#include "common/WorkerPool.h"
#include "reading/ReadingSession.h"
#include "window/ComicProbe.h"
#include "window/OpenComicsSession.h"
#include "window/MainWindow.h"
#include "window/SingleInstance.h"
#include "window/StartupSplash.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QScreen>
#include <QTextStream>
#include <QThreadPool>

#include <malloc.h>

#include <memory>

// Applies the built-in style sheet; without it the program simply runs unstyled.
void loadStyleSheet() {
    QFile file(":/Orvandel/style.qss");
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream stream(&file);
    const QString styleSheet = stream.readAll();
    file.close();
    qApp->setStyleSheet(styleSheet);
}

// Every argument is a comic to open; folders and missing files are passed over quietly.
// argc and argv no longer hold the toolkit's own options at this point. Names are the
// file system's bytes, whether or not they are UTF-8.
QStringList ComicArguments(int argc, char* argv[]) {
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const std::string name(argv[i]);
        if (NativePath::IsFile(name))
            files.append(QDir::cleanPath(NativePath::Decode(NativePath::Absolute(name))));
        else if (Velloran::CatalogAddress::IsWeb(argv[i])) // a comic or catalog on a server
            files.append(QString::fromUtf8(argv[i]));
    }
    return files;
}

// Start-up work done beside the interface thread.
QThreadPool& AsidePool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return *pool;
}

// The first window shown starts the accessibility bridge, which connects to the session
// bus and waits for the answer; the first text measured reads the font configuration and
// lists every font. A worker does both first, so the interface thread finds them done.
void PrepareAside() {
    AsidePool().start([] {
        QDBusConnection::sessionBus();
        QFontDatabase::families();
    });
}

int main(int argc, char* argv[]) {
    StartupTimeline::Start();
    // Decoded pages and compressed entries are megabytes each and come and go with every
    // turn. A fixed threshold keeps them in their own mappings, handed back when freed;
    // the default one rises with the first such free, after which they stay in the
    // workers' arenas, and so in the process's memory, long after the pages went.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
    auto application = std::make_unique<QApplication>(argc, argv);
    StartupTimeline::Mark("application");
    ProgramTranslations::Install(*application);
    StartupTimeline::Mark("translations");
    const QStringList files = ComicArguments(argc, argv);

    // A window is already open: it takes the files, and this launch is done.
    SingleInstance instance(SingleInstance::DefaultSocketName());
    if (instance.HandOff(files))
        return 0;
    StartupTimeline::Mark("single-instance check");
    PrepareAside();
    // The first comic is listed on a worker while the splash and the window are made, and
    // the page it opens at decoded to fit the screen: the view is no larger, so the
    // picture does until the view's own sharp one comes.
    const bool comicFirst = !files.isEmpty() && !Velloran::CatalogAddress::IsWeb(files.front().toStdString());
    if (comicFirst) {
        ReaderSettings settings;
        settings.Load();
        const std::string path = NativePath::EncodeToString(files.front());
        const QScreen* screen = QGuiApplication::primaryScreen();
        ComicProbe::Prefetch(path, settings.PageOrder(),
                             screen ? ReadingSession::FirstShown(path, settings, screen->availableSize(),
                                                                 screen->devicePixelRatio())
                                    : ReadingSession::OpeningPage{});
    }

    loadStyleSheet();
    StartupTimeline::Mark("style sheet");

    QImageReader splashReader(QStringLiteral(":/Orvandel/Resources/TessarineSplash.png"), "png");
    splashReader.setAutoDetectImageFormat(false);
    // Named, the format spares loading every image plugin to ask each about the picture.
    auto splashPicture = std::make_unique<QPixmap>(QPixmap::fromImage(splashReader.read()));
    auto splash = std::make_unique<StartupSplash>(*splashPicture);
    // The window system maps the splash while the window is built; it is painted before
    // the window is shown, so neither waits for the other.
    splash->show();
    StartupTimeline::Mark("splash shown");

    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(),
                                               comicFirst ? MainWindow::Start::ComicFirst : MainWindow::Start::Whole);
    StartupTimeline::Mark("window built");
    BackingStorePrefault::Start(*window, AsidePool());
    splash->ShowPainted();
    StartupTimeline::Mark("splash painted");
    window->show();
    StartupTimeline::Mark("window shown");

    const auto open = [&window](const QStringList& paths) {
        for (const QString& path : paths) {
            ComicLaunchEvent launch(NativePath::Encode(path).constData());
            QApplication::sendEvent(window.get(), &launch);
        }
    };
    if (files.isEmpty())
        OpenComicsSession::Reopen(*window, window->Settings(), [&window] { return window->IsOpeningComics(); });
    open(files);
    QObject::connect(&instance, &SingleInstance::FilesReceived, window.get(), [&window, open](const QStringList& paths) {
        open(paths);
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    });
    // Another launch came up at the same moment and won: it is the window, this one goes.
    if (!instance.Listen() && instance.HandOff(files))
        return 0;

    // The icon goes to the window system in every size it has, which is slow enough to
    // wait until the window is on screen.
    splash->FinishOn(*window, [&window] {
        QApplication::setWindowIcon(QIcon(":/Orvandel/Resources/VelloranComicsLogo.png"));
        window->FinishStart();
    });
    StartupTimeline::Mark("event loop");
    const int exitCode = QApplication::exec();

    window.reset();
    splash.reset();
    splashPicture.reset();
    // Background reads end while the event loop still delivers their results and
    // deletions; the interface thread never waits for them.
    WorkerPool::Drain(application.get(), [] { QCoreApplication::quit(); });
    QApplication::exec();
    application.reset();
    return exitCode;
}
