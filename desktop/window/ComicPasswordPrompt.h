#pragma once

#include <QCoreApplication>

#include <functional>
#include <string>

class QWidget;

// Asks for the password of a protected comic until it reads or the user gives up.
// The answer is kept in memory for the comic's path only (ComicPasswords), never
// written anywhere; whoever closes the comic forgets it.
class ComicPasswordPrompt {
    Q_DECLARE_TR_FUNCTIONS(ComicPasswordPrompt)

public:
    ComicPasswordPrompt() = delete;

    // Runs `open`, which throws EncryptedComicException while the comic is locked.
    // Then asks for the password, naming the comic's file (again after a wrong
    // answer), and runs `open` again. False when the user cancels (the
    // password is then forgotten); other exceptions of `open` pass through.
    static bool Unlock(QWidget* parent, const std::string& path, const std::function<void()>& open);
};
