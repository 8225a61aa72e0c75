#include "DesktopComicUtilities.h"

#include "ComicState.h"
#include "UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

const char* const DesktopComicUtilities::CompanyName = "Velloran";
const char* const DesktopComicUtilities::ApplicationName = "Tessarine";
const char* const DesktopComicUtilities::VersionString = "v1.40";

QString DesktopComicUtilities::FileConfigurationPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.endsWith('/') || path.endsWith('\\'))
        path.chop(1);
    path += "/Velloran/Tessarine/";
    QDir().mkpath(path);
    return path;
}

void DesktopComicUtilities::StoreState() {
    const Velloran::ComicState& state = Velloran::ComicState::State();
    QFile file(FileConfigurationPath() + "Tessarine.ini");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        UserDialogs::MessageRequest request;
        request.title = "Save";
        request.text = "Failed to save personal settings. Continuing without saving.";
        UserDialogs::ShowMessage(request);
        return;
    }
    const QString text = QString("[VComicState]\nThumbnailSize=%1\nTwoPageDetectWide=%2\nBackcolor=%3\n"
                                 "TwoPageMove=%4\nDefaultView=%5\nDefaultState=%6\nVLibraries=0\n")
                             .arg(state.ThumbnailSize())
                             .arg(state.TwoPageAutodetectWidePage() ? 1 : 0)
                             .arg(QString::fromStdString(state.BackgroundColor()))
                             .arg(state.TwoPageMoveNumber())
                             .arg(static_cast<int>(state.DefaultImageView()))
                             .arg(static_cast<int>(state.DefaultImageState()));
    file.write(text.toUtf8());
}
