/*
 * Fetches comics and hands them to the `_show` callback, or copies them into a library folder. A
 * choice of the user runs as `_request` with its details in `_pending`; a comic reopened from the
 * last run goes through `_reopenQueue` and runs as `_reopenRequest`, so neither disturbs the
 * other. The client's signals end in `Downloaded` or `Ended`, which tell the two apart by number.
 * Files are then listed or saved on a worker thread. Streamed comics skip the download and are
 * shown at once, or after a trial read of the first page when reopened.
 */
#include "CatalogReader.h"

#include "CatalogClient.h"
#include "common/ReaderSettings.h"
#include "DownloadCache.h"
#include "StreamedPageSource.h"
#include "common/LibraryMessages.h"
#include "common/UserDialogs.h"
#include "common/WorkerPool.h"
#include "document/ComicDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// A single worker lists and saves files one after another, in the order they were queued.
QThreadPool* OpenPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

// Reopened streams wait there for their first page, apart from the listing of downloads.
QThreadPool* ProbePool() {
    static QThreadPool* pool = WorkerPool::Create(2);
    return pool;
}

// The width a reopened stream's first page is tried at.
constexpr int ProbeWidth = 1024;

QString Title(const Velloran::CatalogEntry& entry) { return QString::fromStdString(entry.title); }

// Where the comic is known: its download address, or the pages it streams.
std::string AddressOf(const Velloran::CatalogEntry& entry) {
    // The download address wins even when the entry also streams, so a comic has one key in
    // `_shown` either way.
    if (const Velloran::CatalogAcquisition* acquisition = entry.ReadableAcquisition())
        return acquisition->href;
    return entry.stream.hrefTemplate;
}

} // namespace

CatalogReader::CatalogReader(CatalogClient* client, const ReaderSettings& settings, ShowComic show,
                             QWidget* dialogParent)
    : QObject(dialogParent), _client(client), _settings(settings), _show(std::move(show)), _dialogParent(dialogParent) {
    connect(_client, &CatalogClient::Downloaded, this, &CatalogReader::Downloaded);
    connect(_client, &CatalogClient::Failed, this, &CatalogReader::Ended);
    connect(_client, &CatalogClient::Canceled, this, [this](int request) { Ended(request, tr("Download canceled.")); });
    connect(_client, &CatalogClient::DownloadProgress, this, [this](int request, qint64 received, qint64 total) {
        if (request != _request || !_progress)
            return;
        // Without a length the bar only shows that bytes arrive.
        _progress->setMaximum(total > 0 ? 1000 : 0);
        // The bar counts thousandths, because byte totals may not fit its int range: 1500000 of
        // 6000000 bytes gives 250, labelled 1464 KB.
        if (total > 0)
            _progress->setValue(static_cast<int>(received * 1000 / total));
        _progress->setLabelText(tr("Downloading %1\u2026 %2 KB").arg(_pending.title).arg(received / 1024));
    });
}

// Only the path is used, so a query after the file name does not hide its extension.
Velloran::ComicMediaKind CatalogReader::KindOfAddress(const QUrl& address) {
    return Velloran::ComicMediaType::KindOfName(address.path().toStdString());
}

void CatalogReader::Open(const Velloran::CatalogEntry& entry) {
    if (entry.stream.Available()) {
        // Nothing to wait for: the page loader fetches the pages as they are shown.
        Shown comic;
        comic.address = AddressOf(entry);
        comic.title = Title(entry);
        comic.stream = entry.stream;
        ShowStreamed(comic, std::make_shared<StreamedPageSource>(*_client, entry.stream));
        return;
    }
    const Velloran::CatalogAcquisition* acquisition = entry.ReadableAcquisition();
    if (!acquisition) {
        emit Message(tr("\"%1\" offers no format the reader opens (cbz, cbr, cb7, cbt or pdf).").arg(Title(entry)));
        return;
    }
    // The third field is the folder to save into; left empty, `Downloaded` shows the comic instead
    // of saving it.
    Download(*acquisition, {acquisition->href, Title(entry), {}});
}

// A known `kind` is preferred to the one the address suggests. The title is the file name without
// its last extension: "Issue.01.cbz" gives "Issue.01".
void CatalogReader::OpenAddress(const QUrl& address, Velloran::ComicMediaKind kind, const QString& fileName) {
    Velloran::CatalogAcquisition acquisition;
    acquisition.href = address.toString().toStdString();
    acquisition.kind = kind == Velloran::ComicMediaKind::Unknown ? KindOfAddress(address) : kind;
    const QString title = QFileInfo(fileName.isEmpty() ? address.path() : fileName).completeBaseName();
    Download(acquisition, {acquisition.href, title, {}});
}

void CatalogReader::SaveToLibrary(const Velloran::CatalogEntry& entry) {
    const Velloran::CatalogAcquisition* acquisition = entry.ReadableAcquisition();
    if (!acquisition) {
        emit Message(tr("\"%1\" has no comic file to save.").arg(Title(entry)));
        return;
    }
    const auto libraries = _settings.LibraryDirectories();
    UserDialogs::FileRequest request;
    request.parent = _dialogParent;
    request.caption = tr("Save \"%1\" to Library").arg(Title(entry));
    request.directory = libraries.empty() ? QDir::homePath() : QString::fromStdString(libraries.begin()->second);
    const QString folder = UserDialogs::GetExistingDirectory(request);
    if (folder.isEmpty())
        return;
    Download(*acquisition, {acquisition->href, Title(entry), folder});
}

// The number of the replaced download is overwritten, so a late answer for it no longer matches.
// The kind is kept in `_pending` for `ShowDownloaded`, which records it so that a later `Reopen`
// need not guess it from the address.
void CatalogReader::Download(const Velloran::CatalogAcquisition& acquisition, const Pending& pending) {
    // A new choice replaces the download still running.
    if (_request >= 0)
        _client->Cancel(_request);
    _pending = pending;
    _pending.kind = acquisition.kind;
    _request = _client->Download(acquisition);
    if (!_progress) {
        _progress = new QProgressDialog(_dialogParent);
        _progress->setObjectName(QStringLiteral("catalogDownload"));
        _progress->setWindowTitle(tr("Download"));
        _progress->setWindowModality(Qt::NonModal);
        // By default the dialog resets and hides itself when the bar is full. Here it stays until
        // `Downloaded` or `Ended` hides it, and the same dialog serves the next download.
        _progress->setAutoClose(false);
        _progress->setAutoReset(false);
        _progress->setMinimumDuration(0);
        connect(_progress, &QProgressDialog::canceled, this, [this] {
            if (_request >= 0)
                _client->Cancel(_request);
        });
    }
    _progress->setRange(0, 0);
    _progress->setLabelText(tr("Downloading %1\u2026").arg(pending.title));
    _progress->show();
}

// The order matters for a reopened comic: `_reopenRequest` is cleared first, since `ReopenNext`
// does nothing while it is set, and `ShowDownloaded` copies `_reopening` before `ReopenNext` puts
// the next comic there.
void CatalogReader::Downloaded(int request, const QString& path) {
    if (request == _reopenRequest) {
        _reopenRequest = -1;
        ShowDownloaded(_reopening, path);
        ReopenNext();
        return;
    }
    if (request != _request)
        return;
    _request = -1;
    if (_progress)
        _progress->hide();
    if (_pending.saveFolder.isEmpty())
        ShowDownloaded(_pending, path);
    else
        SaveDownloaded(_pending, path);
}

void CatalogReader::Ended(int request, const QString& message) {
    if (request == _reopenRequest) {
        // A comic of the last run that is gone or unreachable is left out quietly.
        _reopenRequest = -1;
        ReopenNext();
        return;
    }
    if (request != _request)
        return;
    _request = -1;
    if (_progress)
        _progress->hide();
    emit Message(message);
}

void CatalogReader::ShowDownloaded(const Pending& pending, const QString& path) {
    struct Listed {
        std::shared_ptr<ComicDocument> document;
        QString error;
    };
    auto* watcher = new QFutureWatcher<Listed>(this);
    if (pending.quiet)
        ++_reopenWaits;
    connect(watcher, &QFutureWatcher<Listed>::finished, this, [this, watcher, pending] {
        const Listed listed = watcher->result();
        watcher->deleteLater();
        if (pending.quiet)
            --_reopenWaits;
        if (listed.document) {
            // Recorded before `_show` runs, so the callback can already ask `ShownAt` for it.
            _shown[pending.address] = Shown{pending.address, pending.title, pending.kind, {}};
            _show(pending.address, listed.document, pending.title);
        } else if (!pending.quiet) {
            emit Message(tr("\"%1\" was downloaded but cannot be read: %2").arg(pending.title, listed.error));
        }
    });
    // The path and the page order are copied here, so the worker touches neither the settings nor
    // the reader.
    const std::string file = path.toStdString();
    const Velloran::PageOrder order = _settings.PageOrder();
    watcher->setFuture(QtConcurrent::run(OpenPool(), [file, order] {
        Listed listed;
        // Failures become text inside the worker, since an exception leaving it would be thrown
        // again by `result()` in the slot. A null document marks the failure there.
        try {
            listed.document = ComicDocument::Open(file, order);
        } catch (const std::exception& failure) {
            listed.error = LibraryMessages::Translate(failure.what());
        } catch (...) {
            listed.error = tr("the file is damaged");
        }
        return listed;
    }));
}

void CatalogReader::SaveDownloaded(const Pending& pending, const QString& path) {
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        emit Message(watcher->result());
        watcher->deleteLater();
    });
    const std::string extension = QFileInfo(path).suffix().toStdString();
    // The title names the file and the download gives its type: "Night Train" fetched as a .cbz is
    // saved as "Night Train.cbz" if `SafeName` changes nothing. The message names the path
    // `SaveInto` returns, not this one.
    const std::string name = Velloran::DownloadCache::SafeName(pending.title.toStdString()) + "." + extension;
    const std::string source = path.toStdString();
    const std::string folder = pending.saveFolder.toStdString();
    watcher->setFuture(QtConcurrent::run(OpenPool(), [source, folder, name] {
        std::string error;
        const std::string saved = Velloran::DownloadCache::SaveInto(source, folder, name, error);
        return saved.empty() ? LibraryMessages::Translate(error.c_str())
                             : QCoreApplication::translate("CatalogReader", "Saved as %1.")
                                   .arg(QDir::toNativeSeparators(QString::fromStdString(saved)));
    }));
}

void CatalogReader::ShowStreamed(const Shown& comic, std::shared_ptr<StreamedPageSource> pages) {
    _shown[comic.address] = comic;
    _show(comic.address, ComicDocument::Open(comic.address, std::move(pages), Velloran::ComicInfo()), comic.title);
}

std::optional<CatalogReader::Shown> CatalogReader::ShownAt(const std::string& address) const {
    const auto found = _shown.find(address);
    if (found == _shown.end())
        return std::nullopt;
    return found->second;
}

// A reopened comic may wait in the queue, be downloading, or be on a worker to be listed or
// probed, and it counts as reopening in each of these stages.
bool CatalogReader::IsReopening() const { return _reopenRequest >= 0 || !_reopenQueue.empty() || _reopenWaits > 0; }

void CatalogReader::Reopen(const Shown& comic) {
    if (comic.stream.Available()) {
        // The tab opens only once the server sends the first page again; that page stays
        // held by the source for the view.
        auto pages = std::make_shared<StreamedPageSource>(*_client, comic.stream);
        ++_reopenWaits;
        auto* watcher = new QFutureWatcher<bool>(this);
        connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, comic, pages] {
            watcher->deleteLater();
            --_reopenWaits;
            if (watcher->result())
                ShowStreamed(comic, pages);
        });
        // Whatever the read throws only means that this comic is not shown; no message tells of
        // it. The lambda shares ownership of `pages`, so the source outlives the read.
        watcher->setFuture(QtConcurrent::run(ProbePool(), [pages] {
            try {
                Velloran::VByteArray page;
                pages->Read(0, ProbeWidth, page);
                return true;
            } catch (...) {
                return false;
            }
        }));
        return;
    }
    Pending pending;
    pending.address = comic.address;
    pending.title = comic.title.isEmpty() ? QFileInfo(QUrl(QString::fromStdString(comic.address)).path()).completeBaseName()
                                          : comic.title;
    pending.quiet = true;
    // A remembered kind is used first and the address only as a fallback; a comic whose kind
    // neither gives is dropped before it reaches the queue.
    pending.kind = comic.kind != Velloran::ComicMediaKind::Unknown
                       ? comic.kind
                       : KindOfAddress(QUrl(QString::fromStdString(comic.address)));
    if (pending.kind == Velloran::ComicMediaKind::Unknown)
        return;
    _reopenQueue.push_back(pending);
    ReopenNext();
}

// Runs one download at a time, so a call while one is running changes nothing. Reopening A, B and
// C sends A at once and queues the others; the end of A, good or bad, sends B.
void CatalogReader::ReopenNext() {
    if (_reopenRequest >= 0 || _reopenQueue.empty())
        return;
    _reopening = _reopenQueue.front();
    _reopenQueue.pop_front();
    Velloran::CatalogAcquisition acquisition;
    acquisition.href = _reopening.address;
    acquisition.kind = _reopening.kind;
    // Straight from the cache when the comic is still there.
    _reopenRequest = _client->Download(acquisition);
}
