#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QTabWidget;
class ReaderSettings;
class QWidget;

// The comics open when the program was quit, reopened at the next start that names no
// file. Kept in the settings store under "Session": the comics' paths in tab order and
// the path of the selected one (empty for the home tab). Each comic's page and view come
// back through its own memory, as they do whenever a comic is opened again.
class OpenComicsSession {
public:
    struct Saved {
        QStringList comics;
        QString selected;
    };

    OpenComicsSession() = delete;

    // Records the comic tabs of `tabs` (other pages, such as the home tab, are left out).
    static void Remember(const QTabWidget& tabs);
    static Saved Load();

    // Opens the remembered comics in the main window as the command line would (launch
    // events), skipping files that are gone without a word, and once `stillOpening` says
    // they are listed selects the tab that was selected. Does nothing while the option
    // "Reopen comics at start" of `settings` is off.
    static void Reopen(QWidget& window, const ReaderSettings& settings, const std::function<bool()>& stillOpening);
};
