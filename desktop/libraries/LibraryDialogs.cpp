/*
 * Runs the modal conversations for adding, removing and exporting libraries, and writes their
 * outcome to the settings or to a text file. Adding takes two steps: ChooseFolder yields a path,
 * then NameAndRegister asks for a name and registers the pair, and its result tells the caller
 * whether to start over. Changes to the library list are followed by Store(), while cancelled or
 * refused ones return before it. The last used folders are kept separately through
 * DesktopSettings.
 */
#include "libraries/LibraryDialogs.h"

#include "ComicLibraryAlreadyExistsException.h"
#include "common/ReaderSettings.h"
#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "common/UserDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

// The texts keep the panel's translation context.
namespace {

// Shared by the message boxes here so that they look alike and belong to `parent`. With the
// default arguments it is a plain notice with an OK button.
UserDialogs::MessageRequest PanelBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    UserDialogs::MessageRequest request;
    request.parent = parent;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.toolWindow = true;
    return request;
}

} // namespace

// Returns an empty string when the user cancels; the remembered start folder then stays as it was.
QString LibraryDialogs::ChooseFolder(QWidget* parent) {
    UserDialogs::FileRequest folderRequest;
    folderRequest.parent = parent;
    folderRequest.caption = QCoreApplication::translate("LibraryViewContent", "Comic Library Folder");
    folderRequest.directory = DesktopSettings().InitialLibraryDirectory();
    const QString folder = UserDialogs::GetExistingDirectory(folderRequest);
    if (!folder.isEmpty())
        DesktopSettings().SetInitialLibraryDirectory(folder);
    return folder;
}

// `name` must not be null: it is read after the dialog, and on Added it holds the registered name
// for the caller.
LibraryDialogs::AddOutcome LibraryDialogs::NameAndRegister(QWidget* parent, ReaderSettings& settings, const QString& folder,
                                                            QString* name) {
    for (;;) {
        UserDialogs::TextRequest nameRequest;
        nameRequest.parent = parent;
        nameRequest.title = QCoreApplication::translate("LibraryViewContent", "Library Name");
        nameRequest.label = QCoreApplication::translate("LibraryViewContent", "Name of the library:");
        // baseName() stops at the first dot, so a folder "Manga.old" suggests "Manga".
        nameRequest.preset = QFileInfo(folder).baseName();
        nameRequest.toolWindow = true;
        // Cancelling leaves the loop at once; only an accepted but empty name brings the question
        // back, after a warning.
        if (!UserDialogs::GetText(nameRequest, name))
            return AddOutcome::Cancelled;
        if (!name->isEmpty())
            break;
        UserDialogs::ShowMessage(
            PanelBox(parent, QMessageBox::Warning, QCoreApplication::translate("LibraryViewContent", "Name Empty"),
                     QCoreApplication::translate("LibraryViewContent", "<br />The name cannot be empty.<br />")));
    }

    // A name or path already in use is reported by an exception, which leaves through the catch
    // block, so Store() below is reached only after a successful add.
    try {
        settings.AddLibraryDirectory(name->toUtf8().toStdString(), folder.toUtf8().toStdString());
    } catch (const Velloran::ComicLibraryAlreadyExistsException&) {
        const auto answer = UserDialogs::ShowMessage(PanelBox(
            parent, QMessageBox::Warning, QCoreApplication::translate("LibraryViewContent", "Library Already Exists"),
            QStringLiteral("<br />The name or path is already in use. Do you want to select another?<br />"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
        // ChooseAgain does not loop here: the caller has to begin again, since the folder may be
        // what clashed and not the name. Any answer but Yes, closing the box included, counts as
        // cancelled.
        return answer == QMessageBox::Yes ? AddOutcome::ChooseAgain : AddOutcome::Cancelled;
    }
    settings.Store();
    return AddOutcome::Added;
}

void LibraryDialogs::RefuseSelection(QWidget* parent) {
    UserDialogs::ShowMessage(
        PanelBox(parent, QMessageBox::Warning, QCoreApplication::translate("LibraryViewContent", "Invalid Selection"),
                 QCoreApplication::translate("LibraryViewContent", "Select a single library or file.")));
}

// True only when the library was removed, so the caller knows whether to update its view. No is
// the default button, so a stray Enter removes nothing.
bool LibraryDialogs::ConfirmAndUnregister(QWidget* parent, ReaderSettings& settings, const QString& name) {
    const auto answer = UserDialogs::ShowMessage(
        PanelBox(parent, QMessageBox::Warning, QCoreApplication::translate("LibraryViewContent", "Remove Library"),
                 QCoreApplication::translate("LibraryViewContent", "Are you sure you want to remove %1?").arg(name),
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    if (answer != QMessageBox::Yes)
        return false;
    // Encoded as UTF-8 just as in NameAndRegister, so the name matches the registered one. Only
    // the settings entry goes here; the index rows are dropped by LibraryCheck::Forget, which this
    // does not call.
    settings.RemoveLibraryDirectory(name.toUtf8().toStdString());
    settings.Store();
    return true;
}

// `comics` is a function and not a finished list, so the list is built only once a file has been
// chosen. It is called inside the try block, so a std::exception thrown while building it is
// logged and shown like a failed save.
void LibraryDialogs::Export(QWidget* parent, const std::function<Velloran::ComicUtilities::ComicListMap()>& comics) {
    try {
        UserDialogs::FileRequest request;
        request.parent = parent;
        request.caption = QCoreApplication::translate("LibraryViewContent", "Export Comic List");
        request.directory = DesktopSettings().InitialExportLibraryDirectory();
        request.filter = QCoreApplication::translate("LibraryViewContent", "Text Files (*.txt)");
        // Both "list" and "list." become "list.txt" below, while "list.csv" keeps its own
        // extension. An empty result means the user cancelled, and must be tested before an
        // extension is added.
        QString fileName = UserDialogs::GetSaveFileName(request);
        if (fileName.isEmpty())
            return;
        // The list is plain text: a name typed without an extension gets the usual one.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += fileName.endsWith(QLatin1Char('.')) ? QStringLiteral("txt") : QStringLiteral(".txt");
        // Remembered before the save, so after a failed export the next dialog still opens in the
        // folder chosen here.
        DesktopSettings().SetInitialExportLibraryDirectory(QFileInfo(fileName).absolutePath());
        Velloran::ComicUtilities::SaveComicList(comics(), fileName.toUtf8().constData());
        UserDialogs::ShowMessage(PanelBox(
            parent, QMessageBox::Information, QCoreApplication::translate("LibraryViewContent", "Export Completed"),
            QCoreApplication::translate("LibraryViewContent", "<br />The comic file list save was successful.<br />")));
    } catch (const std::exception& failure) {
        qCWarning(libraryLog) << "The comic list was not exported:" << failure.what();
        UserDialogs::ShowMessage(
            PanelBox(parent, QMessageBox::Critical, QCoreApplication::translate("LibraryViewContent", "Export Failed"),
                     QCoreApplication::translate("LibraryViewContent", "<br />The file failed to be saved.<br />")));
    }
}
