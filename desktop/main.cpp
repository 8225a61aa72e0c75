#include "ComicLaunchEvent.h"
#include "DesktopComicUtilities.h"
#include "Orvandel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSplashScreen>
#include <QTextStream>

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

int main(int argc, char* argv[]) {
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(QIcon(":/Orvandel/Resources/VelloranComicsLogo.png"));
    loadStyleSheet();

    auto splashPicture = std::make_unique<QPixmap>(":/Orvandel/Resources/TessarineSplash.png");
    auto splash = std::make_unique<QSplashScreen>(*splashPicture);
    splash->show();
    QApplication::processEvents();

    DesktopComicUtilities::LoadState();

    auto window = std::make_unique<Orvandel>(nullptr, Qt::WindowFlags());
    window->show();

    // Every argument is a comic to open; folders and missing files are passed over quietly.
    // argc and argv no longer hold the toolkit's own options at this point.
    for (int i = 1; i < argc; ++i) {
        const QFileInfo candidate(QString::fromUtf8(argv[i]));
        if (!candidate.isFile())
            continue;
        ComicLaunchEvent launch(candidate.absoluteFilePath().toUtf8().constData());
        QApplication::sendEvent(window.get(), &launch);
    }

    splash->finish(window.get());
    const int exitCode = QApplication::exec();

    window.reset();
    splash.reset();
    splashPicture.reset();
    application.reset();
    return exitCode;
}
