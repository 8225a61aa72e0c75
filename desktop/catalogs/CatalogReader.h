#pragma once

#include "CatalogFeed.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CatalogClient;
class ComicDocument;
class QProgressDialog;
class ReaderSettings;
class StreamedPageSource;
class QWidget;

// Opens catalog entries as comics. An entry whose pages the catalog streams opens at
// once; any other is downloaded into the cache with a progress bar and Cancel, listed
// on a worker and then shown as a local comic. Either is known to the window by its
// address, so its page, view and place in the recent list follow the address.
class CatalogReader : public QObject {
    Q_OBJECT
public:
    // Shows a listed comic in a tab: its address, the document and a title.
    using ShowComic = std::function<void(const std::string& address, std::shared_ptr<ComicDocument> document,
                                         const QString& title)>;

    // A comic this reader showed, as much as is needed to show it again in a later run.
    struct Shown {
        std::string address;
        QString title;
        Velloran::ComicMediaKind kind = Velloran::ComicMediaKind::Unknown; // of a download
        Velloran::CatalogPageStream stream; // of a streamed comic
    };

    CatalogReader(CatalogClient* client, const ReaderSettings& settings, ShowComic show, QWidget* dialogParent);

    void Open(const Velloran::CatalogEntry& entry);
    // A comic file's own address, as given on the command line or kept in the recent list;
    // `kind` and `fileName` when the server named them, otherwise the address tells.
    void OpenAddress(const QUrl& address, Velloran::ComicMediaKind kind = Velloran::ComicMediaKind::Unknown,
                     const QString& fileName = QString());
    // Downloads the entry (or takes it from the cache) and copies it into a folder the
    // reader chooses, next to what is there: a file of the same name is never replaced.
    void SaveToLibrary(const Velloran::CatalogEntry& entry);

    // The kind a comic's address names by its extension; Unknown for any other address.
    static Velloran::ComicMediaKind KindOfAddress(const QUrl& address);

    // What this reader knows of the comic it showed at `address` in this run.
    std::optional<Shown> ShownAt(const std::string& address) const;
    // Brings back a comic of an earlier run without a word: a streamed one streams again
    // once its first page arrives, a downloaded one comes from the cache or is downloaded
    // again in the background, one after the other. One that is gone or whose server does
    // not answer is skipped.
    void Reopen(const Shown& comic);
    // Whether comics given to Reopen are still on their way.
    bool IsReopening() const;

signals:
    // One line for the reader, for what went wrong or what was done.
    void Message(const QString& text);

private:
    struct Pending {
        std::string address;
        QString title;
        QString saveFolder; // empty: open it
        bool quiet = false;  // reopened: failures are not told
        Velloran::ComicMediaKind kind = Velloran::ComicMediaKind::Unknown;
    };

    void Download(const Velloran::CatalogAcquisition& acquisition, const Pending& pending);
    void Downloaded(int request, const QString& path);
    void Ended(int request, const QString& message);
    void ShowDownloaded(const Pending& pending, const QString& path);
    void SaveDownloaded(const Pending& pending, const QString& path);
    void ShowStreamed(const Shown& comic, std::shared_ptr<StreamedPageSource> pages);
    void ReopenNext();

    CatalogClient* _client;
    const ReaderSettings& _settings;
    ShowComic _show;
    QWidget* _dialogParent;
    int _request = -1; // one download at a time
    Pending _pending;
    QPointer<QProgressDialog> _progress;
    std::map<std::string, Shown> _shown;
    // Downloads of reopened comics, apart from the one the reader asked for.
    std::deque<Pending> _reopenQueue;
    int _reopenRequest = -1;
    Pending _reopening;
    int _reopenWaits = 0; // streams being tried and downloads being listed
};
