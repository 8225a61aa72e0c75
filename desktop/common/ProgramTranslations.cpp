#include "common/ProgramTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Where lrelease's files are built into the program.
const char* const builtInFolder = ":/i18n";

bool Load(QCoreApplication& application, const QLocale& locale, const QString& name, const QStringList& folders) {
    auto* translator = new QTranslator(&application);
    for (const QString& folder : folders) {
        if (translator->load(locale, name, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace

QString ProgramTranslations::InstalledFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tessarine/translations");
}

bool ProgramTranslations::Install(QCoreApplication& application, const QLocale& locale) {
    // Resources built into a static library are not registered until asked for.
    Q_INIT_RESOURCE(tessarine_translations);
    // An installed file comes first, so a translation can be updated without a new build.
    const bool own = Load(application, locale, QStringLiteral("tessarine"), {InstalledFolder(), builtInFolder});
    Load(application, locale, QStringLiteral("qtbase"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    return own;
}
