#include "DesktopComicUtilities.h"

#include "ComicState.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

const QString DesktopComicUtilities::CompanyName = QStringLiteral("Velloran");
const QString DesktopComicUtilities::ApplicationName = QStringLiteral("Tessarine");

QString DesktopComicUtilities::FileConfigurationPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.endsWith('/') || path.endsWith('\\'))
        path.chop(1);
    path += "/Velloran/Tessarine/";
    QDir().mkpath(path);
    return path;
}

void DesktopComicUtilities::StoreState() {
    QFile file(FileConfigurationPath() + "Tessarine.ini");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const auto libraries = Velloran::ComicState::State().LibraryDirectories();
    QByteArray text = "[VComicState]\nVLibraries=" + QByteArray::number(qsizetype(libraries.size())) + "\n[VLibraries]\n";
    int index = 0;
    for (const auto& [name, path] : libraries) {
        text += "Name" + QByteArray::number(index) + "=" + QByteArray::fromStdString(name) + "\n";
        text += "Path" + QByteArray::number(index) + "=" + QByteArray::fromStdString(path) + "\n";
        ++index;
    }
    file.write(text);
}
