/*
 * Reads the catalogs from the settings file and applies changes to them. Load returns the list
 * alone. Change runs a whole cycle: it reads the file afresh, passes the list to the caller's
 * function, and saves unless that function refuses. No list is kept between calls, and exceptions
 * from reading or saving end inside these two functions.
 */
#include "CatalogSettings.h"

#include "VIni.h"
#include "common/DesktopSettings.h"
#include "common/LibraryMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

// The returned bytes are a temporary, so constData() may only be used within the same full
// expression, as the callers below do.
QByteArray FilePath() { return QFile::encodeName(DesktopSettings::ConfigurationFilePath()); }

} // namespace

std::vector<Velloran::CatalogSource> CatalogSettings::Load() {
    try {
        if (QFileInfo::exists(DesktopSettings::ConfigurationFilePath()))
            return Velloran::CatalogList::Read(Velloran::VIni(FilePath().constData()));
    } catch (const std::exception&) {
        // The settings file's own load tells the user about an unreadable file.
    }
    return {};
}

QString CatalogSettings::Change(const std::function<std::string(std::vector<Velloran::CatalogSource>&)>& change,
                                std::vector<Velloran::CatalogSource>* result) {
    const QString path = DesktopSettings::ConfigurationFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    lock.tryLock(2000);
    try {
        Velloran::VIni ini;
        if (QFileInfo::exists(path))
            ini = Velloran::VIni(FilePath().constData());
        std::vector<Velloran::CatalogSource> catalogs = Velloran::CatalogList::Read(ini);
        const std::string refused = change(catalogs);
        // Filled before the refusal check, so the caller gets the list after a refusal too.
        if (result)
            *result = catalogs;
        if (!refused.empty())
            return LibraryMessages::Translate(refused.c_str());
        Velloran::CatalogList::Write(ini, catalogs);
        ini.Save(FilePath().constData());
        return {};
    } catch (const std::exception& failure) {
        return tr("The catalogs could not be saved in %1: %2").arg(QDir::toNativeSeparators(path), failure.what());
    }
}
