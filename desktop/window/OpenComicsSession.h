#pragma once

#include "catalogs/CatalogReader.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QTabWidget;
class ReaderSettings;
class QWidget;

// The comics open when the program was quit, reopened at the next start that names no
// file. Kept in the settings store under "Session": the comics' paths in tab order and
// the path of the selected one (empty for the home tab). Comics from catalogs are
// listed by their address, with what brings them back (their title, the kind of file
// downloaded or the pages streamed). Each comic's page and view come back through its
// own memory, as they do whenever a comic is opened again.
class OpenComicsSession {
public:
    struct Saved {
        QStringList comics;
        QString selected;
        QHash<QString, CatalogReader::Shown> catalogComics; // by address
    };

    OpenComicsSession() = delete;

    // Records the comic tabs of `tabs` (other pages, such as the home tab, are left out).
    static void Remember(const QTabWidget& tabs);
    static Saved Load();

    // Opens the remembered comics in the main window as the command line would (launch
    // events), skipping files that are gone without a word, and once `stillOpening` says
    // they are listed selects the tab that was selected. Catalog comics go to the
    // window's catalog panel, which skips those it cannot bring back as quietly. Does
    // nothing while the option "Reopen comics at start" of `settings` is off.
    static void Reopen(QWidget& window, const ReaderSettings& settings, const std::function<bool()>& stillOpening);
};
