/*
 * Offers recently opened comics as menu entries and reports the chosen one through a signal. The
 * list in memory is the source for both the menu and the settings: it is loaded once at
 * construction, and a later change is made there first, then stored, then shown by a full rebuild.
 * Choosing an entry goes through the signal mapper, which hands over the path, and a vanished file
 * can be dropped from the list.
 */
#include "window/RecentComicMenu.h"

#include "common/DesktopSettings.h"
#include "common/NativePath.h"
#include "common/UserDialogs.h"

#include <QAction>
#include <QSignalMapper>

namespace {
const char* const entryIcon = ":/Orvandel/Resources/Check.png";
} // namespace

RecentComicMenu::RecentComicMenu(QWidget* parent) : QMenu(parent), _mapper(new QSignalMapper(this)) {
    connect(_mapper, &QSignalMapper::mappedString, this, &RecentComicMenu::Triggered);
    for (const QString& stored : DesktopSettings().RecentComics())
        _recentComics.append(NativePath::FromStoredText(stored));
    BuildRecentMenu();
}

void RecentComicMenu::AddComic(std::string path) {
    const QString comic = NativePath::Decode(path);
    // Removing before prepending moves a known comic to the front instead of listing it twice: A,
    // B, C with C added becomes C, A, B.
    _recentComics.removeAll(comic);
    _recentComics.prepend(comic);
    // A loop, because the constructor loads the stored list without applying the limit.
    while (_recentComics.size() > MaximumComics)
        _recentComics.removeLast();
    StoreRecentComics();
    BuildRecentMenu();
}

void RecentComicMenu::Triggered(const QString& path) {
    // A comic from a catalog is fetched again from its address.
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        // Emitting leaves the order alone; only AddComic moves an entry to the front.
        emit RecentClicked(path.toUtf8().toStdString());
        return;
    }
    if (NativePath::IsFile(path)) {
        emit RecentClicked(NativePath::EncodeToString(path));
        return;
    }
    UserDialogs::MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Open");
    request.text = tr("“%1” no longer exists.").arg(QFileInfo(path).fileName());
    request.informativeText = tr("Would you like to remove from the recent list?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    if (UserDialogs::ShowMessage(request) != QMessageBox::Yes)
        return;
    _recentComics.removeOne(path);
    StoreRecentComics();
    BuildRecentMenu();
}

void RecentComicMenu::BuildRecentMenu() {
    // Opening an entry rebuilds the menu from inside that entry's own triggered
    // signal, so the old entries are released only once control is back in the loop.
    for (QAction* entry : actions()) {
        removeAction(entry);
        _mapper->removeMappings(entry);
        entry->disconnect(_mapper);
        entry->deleteLater();
    }
    const QIcon icon(entryIcon);
    if (_recentComics.isEmpty()) {
        QAction* empty = addAction(icon, tr("No recent items"));
        empty->setEnabled(false);
        return;
    }
    for (const QString& comic : _recentComics) {
        // A single '&' in a path would otherwise become a keyboard accelerator.
        QAction* entry = addAction(icon, QString(comic).replace('&', "&&"));
        connect(entry, &QAction::triggered, _mapper, qOverload<>(&QSignalMapper::map));
        // The mapping keeps the unescaped path, since the label differs: "Q&A.cbz" is labelled
        // "Q&&A.cbz".
        _mapper->setMapping(entry, comic);
    }
}

void RecentComicMenu::StoreRecentComics() const {
    QStringList stored;
    // Converts back what the constructor reads with FromStoredText, in the same newest-first
    // order.
    for (const QString& comic : _recentComics)
        stored.append(NativePath::ToStoredText(comic));
    DesktopSettings().SetRecentComics(stored);
}
