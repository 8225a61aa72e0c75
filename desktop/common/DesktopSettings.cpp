/*
 * Maps typed getters and setters onto string keys in one QSettings store. Setters go through Write
 * or Remove, which mark the object as changed; the destructor then syncs a changed store and
 * passes an access error to ReportWriteFailure, so a failure shows only when the object dies.
 * Getters return a default, an empty value or an empty optional when nothing is stored. Values of
 * one comic share a group derived from its path, and an older page-only key serves as fallback on
 * reading. The configuration folder is computed by static methods that use a process-wide override
 * and leave the store alone.
 */
#include "common/DesktopSettings.h"

#include "common/DesktopLogging.h"
#include "common/NativePath.h"
#include "common/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace {

// These strings are the names on disk: after a change here, values already saved under the old
// name are no longer found.
const char* const openDirectoryKey = "Desktop/OpenDirectory";
const char* const windowStateKey = "MainWindow/State";
const char* const windowGeometryKey = "MainWindow/Geometry";
const char* const menuFullKey = "MainWindow/MenuFull";
const char* const tabsKey = "MainWindow/Tabs";
const char* const recentComicsKey = "RecentComics";
const char* const splitFactorKey = "Library/SplitFactor";
const char* const bySeriesKey = "Library/BySeries";
const char* const libraryDirectoryKey = "InitialLibraryDirectory";
const char* const exportDirectoryKey = "InitialExportLibraryDirectory";
const char* const hostKey = "VersionCheck/Host";
const char* const portKey = "VersionCheck/Port";
const char* const webSiteKey = "VersionCheck/WebSite";
const char* const atStartUpKey = "VersionCheck/AtStartUp";
const char* const reopenKey = "Session/ReopenAtStart";
const QString keysGroup = QStringLiteral("Keys/");

// Held in a function-local static, so it is built on first use; the reference lets the setter
// assign through the call. Empty means no override.
QString& ConfigurationFolderOverride() {
    static QString folder;
    return folder;
}

// Tells "never stored" from a stored value that equals the type's default, such as page 0 or
// false. Only presence is tested: a stored text that does not convert, say "abc" read as int,
// comes back as 0 and not as nullopt.
template <typename Value>
std::optional<Value> Optional(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.value<Value>();
}

// Reading positions and the recent list are written often and quietly: the first
// failure of a session is told (after the write, never inside it), the rest logged.
void ReportWriteFailure(const QString& fileName) {
    qCWarning(settingsLog) << "Could not write" << fileName;
    static std::atomic<bool> told{false};
    QCoreApplication* application = QCoreApplication::instance();
    // The order matters: without an application object nothing can be shown, so the test stops
    // before exchange() and the one notice stays available for a later failure. exchange() sets
    // and reads the flag in one step, so two threads failing together cannot both pass.
    if (!application || told.exchange(true))
        return;
    // Queued, so the box opens from the application object's event loop and not inside the
    // destructor that called here. The file name is captured by value because the settings object
    // is gone by the time the lambda runs.
    QMetaObject::invokeMethod(
        application,
        [fileName] {
            UserDialogs::MessageRequest request;
            request.parent = nullptr;
            request.icon = QMessageBox::Warning;
            request.title = QCoreApplication::translate("DesktopSettings", "Save");
            request.text =
                QCoreApplication::translate(
                    "DesktopSettings",
                    "Could not save the pages you reached and the recent comics to\n%1\n\n"
                    "They will be forgotten when the program closes. Check that the folder exists, is a "
                    "folder, and that you may write to it and to the file, and that the disk is not full.")
                    .arg(QDir::toNativeSeparators(fileName));
            request.buttons = QMessageBox::Ok;
            request.defaultButton = QMessageBox::Ok;
            UserDialogs::ShowMessage(request);
        },
        Qt::QueuedConnection);
}

} // namespace

// An object that was only read from skips the sync and the check, so plain reads never raise a
// write warning.
DesktopSettings::~DesktopSettings() {
    if (!_wrote)
        return;
    // QSettings would also save in its own destructor, but then its status could no longer be
    // asked; syncing here first makes the result of the write visible.
    _store.sync();
    if (_store.status() == QSettings::AccessError)
        ReportWriteFailure(_store.fileName());
}

// Setters must come through here or Remove: a direct _store.setValue() would leave _wrote false,
// and a failed write would go unreported.
void DesktopSettings::Write(const QString& key, const QVariant& value) {
    _store.setValue(key, value);
    _wrote = true;
}

void DesktopSettings::Remove(const QString& key) {
    _store.remove(key);
    _wrote = true;
}

// With this constructor QSettings also looks, by default, in the organization-wide and system-wide
// files for a key the user's own file lacks, so a getter can return a value that was never set
// here.
DesktopSettings::DesktopSettings()
    : _store(QSettings::NativeFormat, QSettings::UserScope, CompanyName, ApplicationName) {}

DesktopSettings::DesktopSettings(const QString& fileName) : _store(fileName, QSettings::NativeFormat) {}

QString DesktopSettings::FileName() const { return _store.fileName(); }

// Builds base/CompanyName/ApplicationName/ and creates it on demand. The base is the override when
// one is set, else the generic data location; both get the two names appended, so an override of
// "/tmp/x" gives "/tmp/x/Velloran/Tessarine/".
QString DesktopSettings::ConfigurationFolder() {
    QString base = ConfigurationFolderOverride();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // One trailing separator is dropped because the next step adds its own: "/tmp/x/" and "/tmp/x"
    // give the same folder.
    if (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    const QString path = base + QLatin1Char('/') + QLatin1String(CompanyName) + QLatin1Char('/') +
                         QLatin1String(ApplicationName) + QLatin1Char('/');
    if (!QDir(path).exists())
        QDir().mkpath(path);
    return path;
}

void DesktopSettings::SetConfigurationFolderOverride(const QString& folder) { ConfigurationFolderOverride() = folder; }

QString DesktopSettings::ConfigurationFilePath() {
    return QFileInfo(ConfigurationFolder() + QLatin1String(SettingsFileName)).absoluteFilePath();
}

QString DesktopSettings::OpenDirectory() const { return _store.value(openDirectoryKey).toString(); }
void DesktopSettings::SetOpenDirectory(const QString& folder) { Write(openDirectoryKey, folder); }

std::optional<QByteArray> DesktopSettings::WindowState() const { return Optional<QByteArray>(_store, windowStateKey); }
void DesktopSettings::SetWindowState(const QByteArray& state) { Write(windowStateKey, state); }

std::optional<QByteArray> DesktopSettings::WindowGeometry() const {
    return Optional<QByteArray>(_store, windowGeometryKey);
}
void DesktopSettings::SetWindowGeometry(const QByteArray& geometry) { Write(windowGeometryKey, geometry); }

bool DesktopSettings::MenuFull() const { return _store.value(menuFullKey, true).toBool(); }
void DesktopSettings::SetMenuFull(bool full) { Write(menuFullKey, full); }

bool DesktopSettings::TabsShown() const { return _store.value(tabsKey, true).toBool(); }
void DesktopSettings::SetTabsShown(bool shown) { Write(tabsKey, shown); }

QStringList DesktopSettings::RecentComics() const { return _store.value(recentComicsKey).toStringList(); }
void DesktopSettings::SetRecentComics(const QStringList& paths) { Write(recentComicsKey, paths); }

// A plain QByteArray, unlike the window state: never stored and stored empty look the same to the
// caller.
QByteArray DesktopSettings::LibrarySplitFactor() const { return _store.value(splitFactorKey).toByteArray(); }
void DesktopSettings::SetLibrarySplitFactor(const QByteArray& state) { Write(splitFactorKey, state); }

bool DesktopSettings::LibraryBySeries() const { return _store.value(bySeriesKey, false).toBool(); }
void DesktopSettings::SetLibraryBySeries(bool bySeries) { Write(bySeriesKey, bySeries); }

QString DesktopSettings::InitialLibraryDirectory() const { return _store.value(libraryDirectoryKey).toString(); }
void DesktopSettings::SetInitialLibraryDirectory(const QString& folder) { Write(libraryDirectoryKey, folder); }

QString DesktopSettings::InitialExportLibraryDirectory() const { return _store.value(exportDirectoryKey).toString(); }
void DesktopSettings::SetInitialExportLibraryDirectory(const QString& folder) {
    Write(exportDirectoryKey, folder);
}

// An entry of blanks only counts as absent, since trimming comes before the empty test.
QString DesktopSettings::VersionCheckHost() const {
    const QString host = _store.value(hostKey).toString().trimmed();
    return host.isEmpty() ? QString::fromLatin1(DefaultVersionCheckHost) : host;
}

// toInt() clears isNumber for an absent entry as well as for text that is no number, and the range
// test catches the rest: "8080" gives 8080, while "0", "70000" and "abc" all give the default 80.
int DesktopSettings::VersionCheckPort() const {
    bool isNumber = false;
    const int port = _store.value(portKey).toInt(&isNumber);
    return isNumber && port >= 1 && port <= 65535 ? port : DefaultVersionCheckPort;
}

QString DesktopSettings::WebSite() const {
    const QString address = _store.value(webSiteKey).toString().trimmed();
    return address.isEmpty() ? QString::fromLatin1(DefaultWebSite) : address;
}

bool DesktopSettings::CheckVersionAtStartUp() const { return _store.value(atStartUpKey, true).toBool(); }
void DesktopSettings::SetCheckVersionAtStartUp(bool on) { Write(atStartUpKey, on); }

bool DesktopSettings::ReopenComicsAtStart() const { return _store.value(reopenKey, true).toBool(); }
void DesktopSettings::SetReopenComicsAtStart(bool on) { Write(reopenKey, on); }

// Asks contains() instead of using Optional, because QSettings can read an empty list back from
// the file as an invalid value. Optional would take that for "never rebound" and bring back keys
// the user had taken away.
std::optional<QStringList> DesktopSettings::KeyBinding(const QString& id) const {
    if (!_store.contains(keysGroup + id))
        return std::nullopt;
    return _store.value(keysGroup + id).toStringList();
}

void DesktopSettings::SetKeyBinding(const QString& id, const QStringList& keys) { Write(keysGroup + id, keys); }
void DesktopSettings::RemoveKeyBinding(const QString& id) { Remove(keysGroup + id); }

// "/c/a b.cbz" becomes "ComicMemory/%2Fc%2Fa%20b.cbz". Callers add "/Page" and the like with +,
// not with another arg(), which would take the "%2" of an escape for a place marker.
QString DesktopSettings::ComicMemoryGroup(const QString& path) {
    // Percent-encoding is reversible, so distinct paths never meet; it also keeps "/"
    // out of the key, which the store would read as groups.
    return QStringLiteral("ComicMemory/%1").arg(QString::fromLatin1(NativePath::Encode(path).toPercentEncoding()));
}

// Folding cannot be undone: "/a b" and "/a/b" both give "_a_b". A folded key can therefore only be
// compared with another folded path, never turned back into a file name.
QString DesktopSettings::LegacyFoldedPath(QString path) {
    path.replace(QLatin1Char(' '), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('\\'), QLatin1Char('_'));
    return path;
}

QString DesktopSettings::LegacyPageMemoryKey(const QString& path) {
    return QStringLiteral("PageMemory/%1").arg(LegacyFoldedPath(path));
}

// Adds to the two hashes without clearing them, so entries the caller already had stay unless the
// same key is stored. The caller looks a comic up in byPath by its path and in byFoldedPath by
// LegacyFoldedPath of it.
void DesktopSettings::AllComicPages(QHash<QString, int>& byPath, QHash<QString, int>& byFoldedPath) const {
    // beginGroup() and endGroup() are not const because they move the store's key prefix; both
    // groups are closed again below, so the prefix ends as it began.
    QSettings& store = const_cast<QSettings&>(_store);
    store.beginGroup(QStringLiteral("ComicMemory"));
    const QStringList escaped = store.childGroups();
    for (const QString& key : escaped) {
        // A comic may have a group with only a fit or a rotation; it is left out here instead of
        // being listed at page 0.
        const QVariant page = store.value(key + QStringLiteral("/Page"));
        if (page.isValid())
            byPath.insert(NativePath::Decode(QByteArray::fromPercentEncoding(key.toLatin1())), page.toInt());
    }
    // Must come before the next beginGroup(), which would otherwise nest and look under
    // "ComicMemory/PageMemory".
    store.endGroup();
    store.beginGroup(QStringLiteral("PageMemory"));
    const QStringList folded = store.childKeys();
    for (const QString& key : folded)
        byFoldedPath.insert(key, store.value(key).toInt());
    store.endGroup();
}

std::optional<int> DesktopSettings::ComicPage(const QString& path) const {
    // Tests whether a value is present, not what it is, so a remembered page 0 is returned and
    // does not fall through to the older key.
    if (const auto page = Optional<int>(_store, ComicMemoryGroup(path) + QStringLiteral("/Page")))
        return page;
    return Optional<int>(_store, LegacyPageMemoryKey(path));
}

// Writes the current key only. An older entry for the same comic stays in the store but is no
// longer consulted by ComicPage, which asks the current key first.
void DesktopSettings::SetComicPage(const QString& path, int page) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/Page"), page);
}

// Fit, view and rotation pass through as plain integers with no range check, so the caller must
// cope with a number it does not know.
std::optional<int> DesktopSettings::ComicFit(const QString& path) const {
    return Optional<int>(_store, ComicMemoryGroup(path) + QStringLiteral("/Fit"));
}
void DesktopSettings::SetComicFit(const QString& path, int fit) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/Fit"), fit);
}

std::optional<int> DesktopSettings::ComicView(const QString& path) const {
    return Optional<int>(_store, ComicMemoryGroup(path) + QStringLiteral("/View"));
}
void DesktopSettings::SetComicView(const QString& path, int view) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/View"), view);
}

// Three answers: stored on, stored off, and nothing stored, which leaves the choice to the caller.
std::optional<bool> DesktopSettings::ComicRightToLeft(const QString& path) const {
    return Optional<bool>(_store, ComicMemoryGroup(path) + QStringLiteral("/RightToLeft"));
}
void DesktopSettings::SetComicRightToLeft(const QString& path, bool on) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/RightToLeft"), on);
}

std::optional<bool> DesktopSettings::ComicSpreadOffset(const QString& path) const {
    return Optional<bool>(_store, ComicMemoryGroup(path) + QStringLiteral("/SpreadOffset"));
}
void DesktopSettings::SetComicSpreadOffset(const QString& path, bool on) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/SpreadOffset"), on);
}

std::optional<qint64> DesktopSettings::ComicOffset(const QString& path) const {
    return Optional<qint64>(_store, ComicMemoryGroup(path) + QStringLiteral("/Offset"));
}
void DesktopSettings::SetComicOffset(const QString& path, qint64 offset) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/Offset"), offset);
}

std::optional<int> DesktopSettings::ComicRotation(const QString& path) const {
    return Optional<int>(_store, ComicMemoryGroup(path) + QStringLiteral("/Rotation"));
}
void DesktopSettings::SetComicRotation(const QString& path, int degrees) {
    Write(ComicMemoryGroup(path) + QStringLiteral("/Rotation"), degrees);
}
