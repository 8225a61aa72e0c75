/*
 * Moves the program's state between the process-wide ComicState and the configuration file. Load
 * reads the file into the state; Store merges the state into what the file already holds. Both
 * catch standard exceptions, log them and show a message, so callers get no error back.
 */
#include "common/ComicStateFile.h"

#include "ComicState.h"
#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "common/UserDialogs.h"
#include "VException.h"
#include "VIni.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

// Texts keep their old translation context, so existing translations still apply.
void ShowFailure(const char* title, const char* text) {
    UserDialogs::MessageRequest request;
    request.parent = nullptr;
    request.icon = QMessageBox::Critical;
    // Title and text are the lookup keys of the translations, so rewording a caller's literal
    // loses its translation.
    request.title = QCoreApplication::translate("DesktopComicUtilities", title);
    request.text = QCoreApplication::translate("DesktopComicUtilities", text);
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    UserDialogs::ShowMessage(request);
}

} // namespace

void ComicStateFile::Load() {
    Velloran::ComicState& state = Velloran::ComicState::State();
    try {
        const QString path = DesktopSettings::ConfigurationFilePath();
        if (QFile::exists(path)) {
            Velloran::VIni ini(path.toUtf8().constData());
            state.LoadState(ini);
        }
    } catch (const std::exception& failure) {
        qCWarning(settingsLog) << "Could not load" << DesktopSettings::ConfigurationFilePath() << ":" << failure.what();
        ShowFailure("Load", "Failed to load personal settings. Using defaults.");
        // A load that fails midway may have set part of the state, so all of it is reset.
        state.Reinitialize();
    }
}

void ComicStateFile::Store() {
    try {
        const QString path = DesktopSettings::ConfigurationFilePath();
        const QByteArray nativePath = path.toUtf8();
        std::unique_ptr<Velloran::VIni> ini;
        if (QFile::exists(path)) {
            try {
                // Only a VException leads to a fresh file; another failure here ends the store
                // before Save, leaving the file as it was.
                ini = std::make_unique<Velloran::VIni>(nativePath.constData());
            } catch (const Velloran::VException& failure) {
                // An unreadable file is replaced by one holding only the state.
                qCWarning(settingsLog) << "Replacing the unreadable" << path << ":" << failure.what();
            }
        }
        // Reached with no ini for a missing file as well as an unreadable one.
        if (!ini)
            ini = std::make_unique<Velloran::VIni>();
        Velloran::ComicState::State().StoreState(*ini);
        ini->Save(nativePath.constData());
    } catch (const std::exception& failure) {
        qCWarning(settingsLog) << "Could not save" << DesktopSettings::ConfigurationFilePath() << ":" << failure.what();
        ShowFailure("Save", "Failed to save personal settings. Continuing without saving.");
    }
}
