/*
 * Asks the user through Qt's modal dialogs, or through handlers put in their place. Each question
 * first looks for its own handler and returns that answer as it is; with none set, it opens the
 * dialog and waits for it to close. The handlers sit in one object shared by the whole program, so
 * setting them affects every later question, whoever asks it.
 */
#include "common/UserDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace {
UserDialogs::Handlers& Installed() {
    // Made on first use, with every handler empty, so the real dialogs are the starting state.
    static UserDialogs::Handlers handlers;
    return handlers;
}
} // namespace

// Replaces the whole set: a handler left empty in the argument goes back to the real dialog, not
// to the one set before. A copy from CurrentHandlers can be passed in later to restore the earlier
// set.
void UserDialogs::SetHandlers(const Handlers& handlers) { Installed() = handlers; }

UserDialogs::Handlers UserDialogs::CurrentHandlers() { return Installed(); }

QMessageBox::StandardButton UserDialogs::ShowMessage(const MessageRequest& request) {
    if (Installed().message)
        return Installed().message(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    if (!request.informativeText.isEmpty())
        box.setInformativeText(request.informativeText);
    // With NoButton the choice of default is left to Qt.
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // Added to the flags the box already has, since setWindowFlags replaces them all.
    if (request.toolWindow)
        box.setWindowFlags(box.windowFlags() | Qt::Tool);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString UserDialogs::GetOpenFileName(const FileRequest& request) {
    if (Installed().openFile)
        return Installed().openFile(request);
    return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory, request.filter);
}

QStringList UserDialogs::GetOpenFileNames(const FileRequest& request) {
    if (Installed().openFiles)
        return Installed().openFiles(request);
    return QFileDialog::getOpenFileNames(request.parent, request.caption, request.directory, request.filter);
}

QString UserDialogs::GetSaveFileName(const FileRequest& request) {
    if (Installed().saveFile)
        return Installed().saveFile(request);
    return QFileDialog::getSaveFileName(request.parent, request.caption, request.directory, request.filter);
}

QString UserDialogs::GetExistingDirectory(const FileRequest& request) {
    if (Installed().existingDirectory)
        return Installed().existingDirectory(request);
    return QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory,
                                             QFileDialog::ShowDirsOnly);
}

bool UserDialogs::GetText(const TextRequest& request, QString* text) {
    if (Installed().text)
        return Installed().text(request, text);
    bool accepted = false;
    Qt::WindowFlags flags = Qt::Dialog;
    if (request.toolWindow)
        flags |= Qt::Tool;
    const QLineEdit::EchoMode echo = request.password ? QLineEdit::Password : QLineEdit::Normal;
    const QString entered = QInputDialog::getText(request.parent, request.title, request.label, echo,
                                                  request.preset, &accepted, flags);
    // `accepted` tells an empty text that was confirmed from a cancelled dialog. On cancel the
    // caller's text is left as it was.
    if (accepted && text)
        *text = entered;
    return accepted;
}

bool UserDialogs::GetColor(const QColor& initial, QColor* chosen) {
    if (Installed().color)
        return Installed().color(initial, chosen);
    const QColor picked = QColorDialog::getColor(initial, nullptr);
    // An invalid colour is how the dialog reports a cancel.
    if (!picked.isValid())
        return false;
    if (chosen)
        *chosen = picked;
    return true;
}

bool UserDialogs::GetInteger(const IntegerRequest& request, int* value) {
    if (Installed().integer)
        return Installed().integer(request, value);
    bool accepted = false;
    // The 1 is the step of the arrows. Both limits default to 0, so a request that sets neither
    // can only be answered with 0.
    const int entered = QInputDialog::getInt(request.parent, request.title, request.label, request.value,
                                             request.minimum, request.maximum, 1, &accepted);
    if (accepted && value)
        *value = entered;
    return accepted;
}
