#pragma once

#include "ComicUtilities.h"

#include <QString>

#include <functional>

class QWidget;
class ReaderSettings;

// What the library panel asks the user about its list of libraries: a new library's
// folder and name, a removal, where to export the comic list. Each registers or
// removes the library in the settings file and stores it; the panel only updates its tree.
class LibraryDialogs {
public:
    enum class AddOutcome { Added, Cancelled, ChooseAgain };

    // The folder of a new library, remembered for next time; empty when cancelled.
    static QString ChooseFolder(QWidget* parent);
    // Asks the library's name until it is not empty and registers it; a name or folder
    // in use already asks whether to choose again.
    static AddOutcome NameAndRegister(QWidget* parent, ReaderSettings& settings, const QString& folder, QString* name);
    static void RefuseSelection(QWidget* parent);
    // True when the user agreed and the library is unregistered.
    static bool ConfirmAndUnregister(QWidget* parent, ReaderSettings& settings, const QString& name);
    // Asks where, then saves the list `comics` gives and tells how it went.
    static void Export(QWidget* parent, const std::function<Velloran::ComicUtilities::ComicListMap()>& comics);
};
