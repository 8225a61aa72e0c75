#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// Puts the program in the user's language: its own translation, built into the program
// or installed beside it, and the toolkit's for its standard dialogs and buttons.
class ProgramTranslations {
public:
    ProgramTranslations() = delete;

    // The folder the package installs the translations in, relative to the program.
    static QString InstalledFolder();

    // Installs the translators for the languages of `locale` (by default the user's,
    // from LANGUAGE, LC_MESSAGES and LANG); true when the program's own was found.
    // English needs none.
    static bool Install(QCoreApplication& application, const QLocale& locale = QLocale::system());
};
