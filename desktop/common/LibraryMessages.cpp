#include "common/LibraryMessages.h"

#include <QCoreApplication>

namespace {

// Every failure of the library that can reach a message box or a page.
[[maybe_unused]] const char* const knownMessages[] = {
    QT_TRANSLATE_NOOP("LibraryMessages", "The file no longer exists."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file is empty."),
    QT_TRANSLATE_NOOP("LibraryMessages", "This is not a comic archive."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Permission denied."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be opened."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be loaded."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be read."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The archive could not be read."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The archive is corrupted."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The archive needs more memory than a page may use."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The page is larger than a page may be."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The page does not exist."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file is not loaded or contains no images."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file extension was not recognized as a valid format."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file path cannot be empty."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Could not move to next file."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Wrong password."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The library already exists."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be opened for write."),
    QT_TRANSLATE_NOOP("LibraryMessages", "A catalog needs a name."),
    QT_TRANSLATE_NOOP("LibraryMessages", "A catalog's address starts with http:// or https://."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Give the user name and password when asked, not in the address: the address "
                                         "is saved as it is."),
};

} // namespace

QString LibraryMessages::Translate(const char* message) {
    return QCoreApplication::translate("LibraryMessages", message);
}
