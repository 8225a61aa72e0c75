/*
 * Fills a menu with the comics in progress, read from the library index on a worker. Refresh
 * starts a read, the watcher's finished signal brings the entries back to the menu's thread, and
 * Show rebuilds the actions from them. While a read runs, _reading is set and _again notes any
 * request that comes meanwhile, so a menu has one read under way at most and a late request is
 * still answered.
 */
#include "libraries/ContinueReadingMenu.h"

#include "LibraryIndex.h"
#include "common/ReaderSettings.h"
#include "common/DesktopLogging.h"
#include "common/NativePath.h"
#include "common/WorkerPool.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryReadingState.h"
#include "libraries/LibraryShownName.h"
#include "libraries/ThumbnailCache.h"

#include <QAction>
#include <QFile>
#include <QFutureWatcher>
#include <QIcon>
#include <QPixmap>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

QThreadPool* ReadPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

// Runs on the worker, so it touches no widget and opens an index object of its own. Covers stay
// QImage here; Show turns them into pixmaps on the interface thread.
std::vector<ContinueReadingMenu::Entry> ReadInProgress(const std::vector<std::string>& libraries) {
    std::vector<ContinueReadingMenu::Entry> entries;
    Velloran::LibraryIndex index(QFile::encodeName(LibraryCheck::IndexFile()).toStdString(),
                                 [](const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); });
    std::string buffer;
    for (const Velloran::IndexedComic& comic : index.InProgress(libraries, ContinueReadingMenu::Limit)) {
        ContinueReadingMenu::Entry entry;
        entry.path = NativePath::Decode(comic.path);
        // For "/a/b.cbz" the last slash is at 2 and the name starts at 3. Without a slash, npos +
        // 1 wraps to 0 and the whole path is the name.
        entry.name = LibraryShownName::Of(NativePath::Decode(comic.path.substr(comic.path.find_last_of('/') + 1)), buffer);
        entry.page = comic.rememberedPage;
        entry.pages = comic.pages;
        // Only covers made before: the menu never reads a comic.
        if (!comic.coverKey.empty())
            if (auto cached = ThumbnailCache::Lookup(entry.path, ThumbnailCache::NormalSize,
                                                     QString::fromStdString(comic.coverKey)))
                entry.cover = cached->image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

ContinueReadingMenu::ContinueReadingMenu(const ReaderSettings& settings, QWidget* parent)
    : QMenu(tr("Continue Reading"), parent), _settings(settings) {
    setObjectName(QStringLiteral("menuContinueReading"));
    // The index stores the page on its writer thread: read a moment after it was told.
    _settle.setSingleShot(true);
    // Each remembered page starts the 300 ms anew, so paging quickly leads to one read after the
    // last turn.
    _settle.setInterval(300);
    connect(&_settle, &QTimer::timeout, this, &ContinueReadingMenu::Refresh);
    connect(&LibraryReadingState::Instance(), &LibraryReadingState::PageRemembered, this, [this] { _settle.start(); });
    // Page counts and covers arrive later than the page: opening the menu reads it again.
    connect(this, &QMenu::aboutToShow, this, &ContinueReadingMenu::Refresh);
    // Puts the placeholder in the menu until the first read comes back.
    Show({});
    Refresh();
}

ContinueReadingMenu::~ContinueReadingMenu() {
    // Nobody waits for a read under way; its result is simply dropped.
    if (_reading)
        _reading->disconnect(this);
}

void ContinueReadingMenu::Refresh() {
    if (_reading) {
        _again = true;
        return;
    }
    _reading = new QFutureWatcher<std::vector<Entry>>(this);
    connect(_reading, &QFutureWatcherBase::finished, this, [this] {
        const std::vector<Entry> entries = _reading->result();
        // Deleted later because the watcher is still sending its signal here. _reading must be
        // null before the Refresh below, which would otherwise only set _again and start nothing.
        _reading->deleteLater();
        _reading = nullptr;
        Show(entries);
        if (std::exchange(_again, false))
            Refresh();
    });
    // Only the libraries registered now: the index may still hold others.
    std::vector<std::string> libraries;
    for (const auto& [name, folder] : _settings.LibraryDirectories())
        libraries.push_back(LibraryCheck::Key(QString::fromUtf8(folder.data(), qsizetype(folder.size()))));
    // Set after finished is connected, so that even a very quick read is noticed. The libraries
    // are captured by value because the worker may run after this call has returned.
    _reading->setFuture(QtConcurrent::run(ReadPool(), [libraries] { return ReadInProgress(libraries); }));
}

void ContinueReadingMenu::Show(const std::vector<Entry>& entries) {
    clear();
    if (entries.empty()) {
        addAction(tr("No comic in progress"))->setEnabled(false);
        return;
    }
    for (const Entry& entry : entries) {
        // Pages count from 0 inside: a remembered page 4 of 20 reads "page 5 of 20", and with an
        // unknown count just "page 5".
        const QString where = entry.pages > 0 ? tr("page %1 of %2").arg(entry.page + 1).arg(entry.pages)
                                              : tr("page %1").arg(entry.page + 1);
        QAction* action = addAction(entry.name + QStringLiteral(" \u2014 ") + where);
        action->setData(entry.path);
        action->setToolTip(entry.path);
        if (!entry.cover.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(entry.cover)));
        // The lambda keeps its own copy of the path, since the entries are gone by the time an
        // action is chosen.
        connect(action, &QAction::triggered, this, [this, path = entry.path] { emit ComicChosen(path); });
    }
}
