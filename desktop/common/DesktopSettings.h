#pragma once

#include <QByteArray>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// The toolkit's settings store (Tessarine.conf: window layout, recent list, last folders,
// what is remembered of each comic, the user's keys, the version check) and the folder of
// the program's own Tessarine.ini. Every key, its default and its value format live here.
// Build one per access and let it go: values reach the file when it is destroyed.
class DesktopSettings {
public:
    static constexpr const char* CompanyName = "Velloran";
    static constexpr const char* ApplicationName = "Tessarine";
    static constexpr const char* SettingsFileName = "Tessarine.ini";

    static constexpr const char* DefaultVersionCheckHost = "version.tessarine.example";
    static constexpr int DefaultVersionCheckPort = 80;
    static constexpr const char* DefaultWebSite = "https://www.tessarine.example/";

    // The per-user store: user scope, our names, native format.
    DesktopSettings();
    // A store in the given file, same format; tests read and write fixtures through it.
    explicit DesktopSettings(const QString& fileName);

    // Writes what was set; the first write failure of a session is told to the user.
    ~DesktopSettings();

    DesktopSettings(const DesktopSettings&) = delete;
    DesktopSettings& operator=(const DesktopSettings&) = delete;

    QString FileName() const;

    // Folder of Tessarine.ini, ending with "/"; created when missing.
    static QString ConfigurationFolder();
    // Tests point the folder elsewhere; an empty folder restores the default.
    static void SetConfigurationFolderOverride(const QString& folder);
    static QString ConfigurationFilePath();

    // Main window.
    QString OpenDirectory() const;
    void SetOpenDirectory(const QString& folder);
    std::optional<QByteArray> WindowState() const;
    void SetWindowState(const QByteArray& state);
    std::optional<QByteArray> WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);
    bool MenuFull() const;
    void SetMenuFull(bool full);
    bool TabsShown() const;
    void SetTabsShown(bool shown);

    QStringList RecentComics() const;
    void SetRecentComics(const QStringList& paths);

    // Library panel.
    QByteArray LibrarySplitFactor() const;
    void SetLibrarySplitFactor(const QByteArray& state);
    // The library tree grouped by series instead of by folder.
    bool LibraryBySeries() const;
    void SetLibraryBySeries(bool bySeries);
    QString InitialLibraryDirectory() const;
    void SetInitialLibraryDirectory(const QString& folder);
    QString InitialExportLibraryDirectory() const;
    void SetInitialExportLibraryDirectory(const QString& folder);

    // Version check: host and port fall back to the defaults when absent or unusable.
    QString VersionCheckHost() const;
    int VersionCheckPort() const;
    QString WebSite() const;
    bool CheckVersionAtStartUp() const;
    void SetCheckVersionAtStartUp(bool on);

    // The comics open at quit come back at the next start that names no file.
    bool ReopenComicsAtStart() const;
    void SetReopenComicsAtStart(bool on);

    // The user's keys of one command ("Keys/<id>"): none when never rebound; an empty
    // list when every key was taken away.
    std::optional<QStringList> KeyBinding(const QString& id) const;
    void SetKeyBinding(const QString& id, const QStringList& keys);
    void RemoveKeyBinding(const QString& id);

    // What is remembered of one comic, under "ComicMemory/<escaped path>/...". Older
    // versions kept only the page, under "PageMemory/<folded path>".
    static QString ComicMemoryGroup(const QString& path);
    static QString LegacyPageMemoryKey(const QString& path);
    // The older key's folding of a path: blanks, "/" and "\" become "_".
    static QString LegacyFoldedPath(QString path);
    // Every remembered page at once (the library's reading state): by full path, and the
    // older entries by folded path.
    void AllComicPages(QHash<QString, int>& byPath, QHash<QString, int>& byFoldedPath) const;
    // The page last shown: the current key, else the older one, else none.
    std::optional<int> ComicPage(const QString& path) const;
    void SetComicPage(const QString& path, int page);
    // Fit mode, page view and direction stored with the page; none when never stored.
    std::optional<int> ComicFit(const QString& path) const;
    void SetComicFit(const QString& path, int fit);
    std::optional<int> ComicView(const QString& path) const;
    void SetComicView(const QString& path, int view);
    std::optional<bool> ComicRightToLeft(const QString& path) const;
    void SetComicRightToLeft(const QString& path, bool on);
    std::optional<bool> ComicSpreadOffset(const QString& path) const;
    void SetComicSpreadOffset(const QString& path, bool on);
    // Rows of the remembered page above the window's top in the continuous view.
    std::optional<qint64> ComicOffset(const QString& path) const;
    void SetComicOffset(const QString& path, qint64 offset);
    std::optional<int> ComicRotation(const QString& path) const;
    void SetComicRotation(const QString& path, int degrees);

private:
    void Write(const QString& key, const QVariant& value);
    void Remove(const QString& key);

    QSettings _store;
    bool _wrote = false;
};
