/*
 * Loops over opening a comic and asking for its password, until the opening succeeds or the user
 * gives up; a wrong answer shows only as the same exception thrown again.
 */
#include "window/ComicPasswordPrompt.h"

#include "ComicPasswords.h"
#include "EncryptedComicException.h"
#include "common/UserDialogs.h"

#include <QFileInfo>

bool ComicPasswordPrompt::Unlock(QWidget* parent, const std::string& path, const std::function<void()>& open) {
    // Several comics may ask in a row: each prompt names its file.
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    bool asked = false;
    for (;;) {
        try {
            open();
            return true;
        } catch (const Velloran::EncryptedComicException&) {
        }
        UserDialogs::TextRequest request;
        request.parent = parent;
        request.title = tr("Password");
        request.label = asked ? tr("Wrong password for “%1”.").arg(name)
                              : tr("“%1” is protected by a password.").arg(name);
        request.password = true;
        QString password;
        // An empty answer counts as giving up, just like Cancel.
        if (!UserDialogs::GetText(request, &password) || password.isEmpty()) {
            Velloran::ComicPasswords::Forget(path);
            return false;
        }
        // The callback takes no password, so the answer has to be stored before the next round
        // calls it.
        Velloran::ComicPasswords::Remember(path, password.toUtf8().toStdString());
        asked = true;
    }
}
