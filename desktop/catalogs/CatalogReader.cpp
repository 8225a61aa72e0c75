#include "CatalogReader.h"

#include "CatalogClient.h"
#include "ReaderOptions.h"
#include "DownloadCache.h"
#include "StreamedPageSource.h"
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

QThreadPool* OpenPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

QString Title(const Velloran::CatalogEntry& entry) { return QString::fromStdString(entry.title); }

// Where the comic is known: its download address, or the pages it streams.
std::string AddressOf(const Velloran::CatalogEntry& entry) {
    if (const Velloran::CatalogAcquisition* acquisition = entry.ReadableAcquisition())
        return acquisition->href;
    return entry.stream.hrefTemplate;
}

} // namespace

CatalogReader::CatalogReader(CatalogClient* client, ShowComic show, QWidget* dialogParent)
    : QObject(dialogParent), _client(client), _show(std::move(show)), _dialogParent(dialogParent) {
    connect(_client, &CatalogClient::Downloaded, this, &CatalogReader::Downloaded);
    connect(_client, &CatalogClient::Failed, this, &CatalogReader::Ended);
    connect(_client, &CatalogClient::Canceled, this, [this](int request) { Ended(request, tr("Download canceled.")); });
    connect(_client, &CatalogClient::DownloadProgress, this, [this](int request, qint64 received, qint64 total) {
        if (request != _request || !_progress)
            return;
        // Without a length the bar only shows that bytes arrive.
        _progress->setMaximum(total > 0 ? 1000 : 0);
        if (total > 0)
            _progress->setValue(static_cast<int>(received * 1000 / total));
        _progress->setLabelText(tr("Downloading %1\u2026 %2 KB").arg(_pending.title).arg(received / 1024));
    });
}

Velloran::ComicMediaKind CatalogReader::KindOfAddress(const QUrl& address) {
    static const QHash<QString, Velloran::ComicMediaKind> kinds{
        {"cbz", Velloran::ComicMediaKind::Cbz}, {"zip", Velloran::ComicMediaKind::Cbz},
        {"cbr", Velloran::ComicMediaKind::Cbr}, {"rar", Velloran::ComicMediaKind::Cbr},
        {"cb7", Velloran::ComicMediaKind::Cb7}, {"7z", Velloran::ComicMediaKind::Cb7},
        {"cbt", Velloran::ComicMediaKind::Cbt}, {"tar", Velloran::ComicMediaKind::Cbt},
        {"pdf", Velloran::ComicMediaKind::Pdf}};
    return kinds.value(QFileInfo(address.path()).suffix().toLower(), Velloran::ComicMediaKind::Unknown);
}

void CatalogReader::Open(const Velloran::CatalogEntry& entry) {
    if (entry.stream.Available()) {
        // Nothing to wait for: the page loader fetches the pages as they are shown.
        Velloran::ComicInfo info;
        _show(AddressOf(entry),
              ComicDocument::Open(AddressOf(entry), std::make_shared<StreamedPageSource>(*_client, entry.stream), info),
              Title(entry));
        return;
    }
    const Velloran::CatalogAcquisition* acquisition = entry.ReadableAcquisition();
    if (!acquisition) {
        emit Message(tr("\"%1\" offers no format the reader opens (cbz, cbr, cb7, cbt or pdf).").arg(Title(entry)));
        return;
    }
    Download(*acquisition, {acquisition->href, Title(entry), {}});
}

void CatalogReader::OpenAddress(const QUrl& address) {
    Velloran::CatalogAcquisition acquisition;
    acquisition.href = address.toString().toStdString();
    acquisition.kind = KindOfAddress(address);
    Download(acquisition, {acquisition.href, QFileInfo(address.path()).completeBaseName(), {}});
}

void CatalogReader::SaveToLibrary(const Velloran::CatalogEntry& entry) {
    const Velloran::CatalogAcquisition* acquisition = entry.ReadableAcquisition();
    if (!acquisition) {
        emit Message(tr("\"%1\" has no comic file to save.").arg(Title(entry)));
        return;
    }
    const auto libraries = Velloran::ReaderOptions::State().LibraryDirectories();
    UserDialogs::FileRequest request;
    request.parent = _dialogParent;
    request.caption = tr("Save \"%1\" to Library").arg(Title(entry));
    request.directory = libraries.empty() ? QDir::homePath() : QString::fromStdString(libraries.begin()->second);
    const QString folder = UserDialogs::GetExistingDirectory(request);
    if (folder.isEmpty())
        return;
    Download(*acquisition, {acquisition->href, Title(entry), folder});
}

void CatalogReader::Download(const Velloran::CatalogAcquisition& acquisition, const Pending& pending) {
    // A new choice replaces the download still running.
    if (_request >= 0)
        _client->Cancel(_request);
    _pending = pending;
    _request = _client->Download(acquisition);
    if (!_progress) {
        _progress = new QProgressDialog(_dialogParent);
        _progress->setObjectName(QStringLiteral("catalogDownload"));
        _progress->setWindowTitle(tr("Download"));
        _progress->setWindowModality(Qt::NonModal);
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

void CatalogReader::Downloaded(int request, const QString& path) {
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
    connect(watcher, &QFutureWatcher<Listed>::finished, this, [this, watcher, pending] {
        const Listed listed = watcher->result();
        watcher->deleteLater();
        if (listed.document)
            _show(pending.address, listed.document, pending.title);
        else
            emit Message(tr("\"%1\" was downloaded but cannot be read: %2").arg(pending.title, listed.error));
    });
    const std::string file = path.toStdString();
    const Velloran::PageOrder order = Velloran::ReaderOptions::State().PageOrder();
    watcher->setFuture(QtConcurrent::run(OpenPool(), [file, order] {
        Listed listed;
        try {
            listed.document = ComicDocument::Open(file, order);
        } catch (const std::exception& failure) {
            listed.error = QString::fromUtf8(failure.what());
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
    const std::string name = Velloran::DownloadCache::SafeName(pending.title.toStdString()) + "." + extension;
    const std::string source = path.toStdString();
    const std::string folder = pending.saveFolder.toStdString();
    watcher->setFuture(QtConcurrent::run(OpenPool(), [source, folder, name] {
        std::string error;
        const std::string saved = Velloran::DownloadCache::SaveInto(source, folder, name, error);
        return saved.empty() ? QString::fromStdString(error)
                             : QCoreApplication::translate("CatalogReader", "Saved as %1.")
                                   .arg(QDir::toNativeSeparators(QString::fromStdString(saved)));
    }));
}
