/*
 * Runs the catalog requests over one network manager, keeping a Transfer for each running request
 * under its number. The public calls describe what is wanted and pass it to Start, which sends the
 * request and ties the reply's signals to that number. OnHeaders judges the status and type,
 * OnReadyRead collects the body in memory or in a file, and OnFinished removes the Transfer and
 * hands it to the Finish method for its purpose. An early end is first noted in the Transfer and
 * then forced by Stop, so OnFinished can tell why the reply ended. A number must not be reused
 * while its transfer is still running.
 */
#include "CatalogTransfers.h"

#include "common/LibraryMessages.h"

#include "CatalogAddress.h"
#include "CatalogFault.h"
#include "OpenSearchDescription.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>

using Velloran::CatalogAddress;
using Velloran::ComicMediaKind;
using Velloran::ComicMediaType;

namespace {

bool IsSuccess(int status) { return status >= 200 && status < 300; }

std::string Std(const QString& text) { return text.toStdString(); }

} // namespace

// A negative cache limit becomes 0 before the cast; cast directly, -1 would turn into the largest
// unsigned number. The network manager is a child of this object, so it follows it to another
// thread and is deleted with it.
CatalogTransfers::CatalogTransfers(const QString& cacheFolder, qint64 cacheLimitBytes, int timeoutMilliseconds)
    : _network(new QNetworkAccessManager(this)),
      _cache(Std(cacheFolder), static_cast<std::uintmax_t>(qMax<qint64>(0, cacheLimitBytes))),
      _timeoutMilliseconds(timeoutMilliseconds) {
    // Queued connections copy their arguments through Qt's type system, which has to know this
    // pointer type for FeedReady to reach another thread.
    qRegisterMetaType<std::shared_ptr<const Velloran::CatalogFeed>>();
    connect(_network, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                const int request = RequestOf(reply);
                // The lookup uses the authority of the reply's own address, so a login stored for
                // one server is not offered to a different one. Without a match the authenticator
                // stays untouched and the request ends with the server's 401.
                const auto credentials = _credentials.constFind(
                    QString::fromStdString(CatalogAddress::Authority(Std(reply->url().toString()))));
                const auto found = _transfers.find(request);
                if (found == _transfers.end() || credentials == _credentials.cend())
                    return;
                // Offered once: a second challenge means the server refused them, and
                // the request then ends with 401.
                Transfer& transfer = found->second;
                if (transfer.credentialsGiven)
                    return;
                transfer.credentialsGiven = true;
                authenticator->setUser(credentials->user);
                authenticator->setPassword(credentials->password);
            });
    // Certificate problems are kept for the message and never ignored: the handshake
    // then fails and nothing is fetched.
    connect(_network, &QNetworkAccessManager::sslErrors, this, [this](QNetworkReply* reply, const QList<QSslError>& errors) {
        const int request = RequestOf(reply);
        if (const auto found = _transfers.find(request); found != _transfers.end())
            found->second.sslErrors = errors;
    });
}

CatalogTransfers::~CatalogTransfers() {
    // The numbers are copied first because each Cancel ends in OnFinished, which erases from the
    // map and would invalidate an iterator over it. Listeners still get Canceled, and FetchBytes
    // callers their callback, while the object is whole.
    std::vector<int> requests;
    for (const auto& [request, transfer] : _transfers)
        requests.push_back(request);
    for (const int request : requests)
        Cancel(request);
}

void CatalogTransfers::Prepare() {
    QDir().mkpath(QString::fromStdString(_cache.Folder()));
    _cache.RemovePartials();
}

void CatalogTransfers::SetCredentials(const QString& authority, const QString& user, const QString& password) {
    // A later call for the same authority replaces the earlier login. A transfer that has already
    // offered its login does not offer the new one; a new request does.
    _credentials.insert(authority.toLower(), {user, password});
}

void CatalogTransfers::FetchFeed(int request, const QUrl& address) {
    Transfer transfer;
    transfer.purpose = Purpose::Feed;
    Start(request, address, std::move(transfer));
}

void CatalogTransfers::Search(int request, const Velloran::CatalogFeed& feed, const QString& terms) {
    Transfer transfer;
    // Kept in the transfer because the terms are needed again once a description has arrived and
    // FinishSearchDescription calls Search a second time.
    transfer.searchTerms = terms;
    if (!feed.searchTemplate.empty()) {
        transfer.purpose = Purpose::Feed;
        const std::string address = Velloran::OpenSearchDescription::Expand(feed.searchTemplate, Std(terms));
        Start(request, QUrl(QString::fromStdString(address)), std::move(transfer));
    } else if (!feed.searchDescriptionHref.empty()) {
        transfer.purpose = Purpose::SearchDescription;
        Start(request, QUrl(QString::fromStdString(feed.searchDescriptionHref)), std::move(transfer));
    } else {
        Fail(request, tr("This catalog offers no search."));
    }
}

void CatalogTransfers::Download(int request, const Velloran::CatalogAcquisition& acquisition) {
    if (acquisition.kind == ComicMediaKind::Unknown) {
        Fail(request, tr("This entry offers no format the reader opens (cbz, cbr, cb7, cbt or pdf)."));
        return;
    }
    Transfer transfer;
    transfer.purpose = Purpose::Download;
    transfer.kind = acquisition.kind;
    transfer.finalPath = QString::fromStdString(_cache.PathFor(acquisition.href, acquisition.kind));
    // A comic already in the cache ends the request inside this call: Downloaded is emitted before
    // it returns, and no transfer is recorded that Cancel could find.
    if (QFile::exists(transfer.finalPath)) {
        Velloran::DownloadCache::Touch(Std(transfer.finalPath));
        emit Downloaded(request, transfer.finalPath);
        return;
    }
    QDir().mkpath(QString::fromStdString(_cache.Folder()));
    transfer.file = std::make_unique<QFile>(
        QString::fromStdString(Velloran::DownloadCache::TemporaryPathFor(Std(transfer.finalPath))));
    // NewOnly makes the open fail if the temporary file already exists, so two downloads never
    // write into the same one.
    if (!transfer.file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Fail(request, tr("The download cache %1 cannot be written: %2.")
                          .arg(QString::fromStdString(_cache.Folder()), transfer.file->errorString()));
        return;
    }
    Start(request, QUrl(QString::fromStdString(acquisition.href)), std::move(transfer));
}

void CatalogTransfers::FetchImage(int request, const QUrl& address, const QSize& box) {
    Transfer transfer;
    transfer.purpose = Purpose::Image;
    transfer.imageBox = box;
    Start(request, address, std::move(transfer));
}

void CatalogTransfers::FetchBytes(int request, const QUrl& address,
                                  std::function<void(const QByteArray&, const QString&)> done) {
    Transfer transfer;
    transfer.purpose = Purpose::Bytes;
    transfer.bytesDone = std::move(done);
    Start(request, address, std::move(transfer));
}

void CatalogTransfers::Cancel(int request) {
    const auto found = _transfers.find(request);
    if (found == _transfers.end() || !found->second.reply)
        return;
    // Set before Stop, since aborting runs OnFinished before it returns and that is where the flag
    // is read. Numbers that are unknown or already ended were ignored above.
    found->second.canceled = true;
    Stop(found->second);
}

// Takes the transfer by value and owns it from here on, including an open download file. An
// address that is not a web address is refused before this returns, so callers must be ready for
// Failed or their callback during the call itself.
void CatalogTransfers::Start(int request, const QUrl& address, Transfer transfer) {
    if (!CatalogAddress::IsWeb(Std(address.toString()))) {
        // Download has already created its temporary file by now, and no OnFinished will follow to
        // remove it.
        if (transfer.file)
            transfer.file->remove();
        const QString message =
            tr("Only http and https addresses can be opened, not \"%1\".").arg(address.toDisplayString());
        if (transfer.bytesDone)
            transfer.bytesDone({}, message);
        else
            Fail(request, message);
        return;
    }
    QNetworkRequest networkRequest(address);
    // The limit is on time without any data moving, not on the whole transfer, so a long download
    // goes on as long as bytes keep arriving.
    networkRequest.setTransferTimeout(_timeoutMilliseconds);
    // Redirections from http to https are followed, those from https to http are not.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(10);
    // The system's certificate authorities, which Qt's default configuration loads.
    networkRequest.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader,
                             QStringLiteral("Tessarine/%1").arg(QCoreApplication::applicationVersion()));
    // Types without a q count as 1, so Atom and OPDS JSON come first, plain JSON next at 0.9 and
    // anything else last at 0.5. The last entry lets servers that label their feeds differently
    // still answer.
    if (transfer.purpose == Purpose::Feed)
        networkRequest.setRawHeader("Accept", "application/atom+xml, application/opds+json, application/json;q=0.9, */*;q=0.5");

    QNetworkReply* reply = _network->get(networkRequest);
    transfer.reply = reply;
    // The reply is stored before the event loop can deliver its signals: the handlers find their
    // transfer by number, and RequestOf finds it by reply.
    _transfers[request] = std::move(transfer);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, request] { OnHeaders(request); });
    connect(reply, &QNetworkReply::readyRead, this, [this, request] { OnReadyRead(request); });
    connect(reply, &QNetworkReply::finished, this, [this, request] { OnFinished(request); });
    // Read from the map because the local transfer has been moved from.
    if (_transfers[request].purpose == Purpose::Download)
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, request](qint64 received, qint64 total) { emit DownloadProgress(request, received, total); });
}

void CatalogTransfers::OnHeaders(int request) {
    // A canceled reply may still signal after its end was handled and its transfer gone.
    const auto found = _transfers.find(request);
    if (found == _transfers.end())
        return;
    Transfer& transfer = found->second;
    const int status = transfer.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return; // a redirection being followed
    // An error status does not stop the reply. Its body is drained in OnReadyRead, and OnFinished
    // builds the message from the finished reply. The flag is assigned anew for each set of
    // headers, so the last answer judged here decides.
    transfer.rejected = !IsSuccess(status);
    if (transfer.rejected || !transfer.problem.isEmpty())
        return;
    const QString type = ContentType(transfer.reply);
    if (transfer.purpose == Purpose::Feed) {
        // An address without a comic's extension may still be a comic file: the type
        // or the file name the server gives tells, before the body is read as a feed.
        transfer.fileName = DispositionFileName(transfer.reply);
        transfer.kind = ComicMediaType::KindOf(Std(type));
        if (transfer.kind == ComicMediaKind::Unknown)
            transfer.kind = ComicMediaType::KindOfName(Std(transfer.fileName));
        // The kind must be set before Stop, because OnFinished runs inside it and chooses
        // ComicInstead by that kind. The transfer is gone when Stop returns, hence the return
        // right after.
        if (transfer.kind != ComicMediaKind::Unknown)
            Stop(transfer);
        return;
    }
    if (transfer.purpose != Purpose::Download)
        return;
    if (!ComicMediaType::MayBe(transfer.kind, Std(type))) {
        transfer.problem = tr("The server sent %1 instead of the announced %2 comic.")
                               .arg(type, QString::fromStdString(ComicMediaType::Extension(transfer.kind)).toUpper());
        Stop(transfer);
    }
}

void CatalogTransfers::OnReadyRead(int request) {
    // A canceled reply may still signal after its end was handled and its transfer gone.
    const auto found = _transfers.find(request);
    if (found == _transfers.end())
        return;
    Transfer& transfer = found->second;
    if (transfer.rejected || !transfer.problem.isEmpty()) {
        // Read and dropped, so that the body of a failed request neither fills memory nor ends up
        // in the download file.
        transfer.reply->readAll();
        return;
    }
    const QByteArray bytes = transfer.reply->readAll();
    if (transfer.file) {
        // Downloads go straight to disk, so their size is not bound by MaximumBodyBytes. A short
        // write, as on a full disk, ends the transfer.
        if (transfer.file->write(bytes) != bytes.size()) {
            transfer.problem = tr("The download could not be written to the cache: %1.")
                                   .arg(transfer.file->errorString());
            Stop(transfer);
            return;
        }
        // Counted here for FinishDownload, which compares the sum with the announced length.
        transfer.written += bytes.size();
        return;
    }
    // Checked before appending, so the body never grows past the limit. Exactly 67108864 bytes (64
    // MB) still pass; one more ends the transfer.
    if (transfer.body.size() + bytes.size() > MaximumBodyBytes) {
        transfer.problem = tr("The server's answer is larger than %1 MB; it was not read.")
                               .arg(MaximumBodyBytes / (1024 * 1024));
        Stop(transfer);
        return;
    }
    transfer.body += bytes;
}

void CatalogTransfers::OnFinished(int request) {
    const auto found = _transfers.find(request);
    if (found == _transfers.end())
        return;
    // Should this call report a problem, Stop does not abort a reply that is already finished, so
    // OnFinished is not entered again and the iterator stays valid.
    if (found->second.reply->bytesAvailable() > 0)
        OnReadyRead(request); // bytes that came with the end
    // Moved out and erased before anything is reported, so a slot or callback may start a new
    // request under the same number. FinishSearchDescription relies on this when it searches
    // again.
    Transfer transfer = std::move(found->second);
    _transfers.erase(found);
    // Deletion waits for the event loop, so the reply can still be read throughout this function
    // and the Finish methods.
    transfer.reply->deleteLater();
    // Closing writes out buffered bytes before the file is committed or removed; its name stays
    // available afterwards.
    if (transfer.file)
        transfer.file->close();

    // Has to come before the error check: OnHeaders aborted this reply on purpose, so it carries a
    // cancellation error although nothing went wrong.
    if (transfer.purpose == Purpose::Feed && transfer.kind != ComicMediaKind::Unknown && !transfer.canceled) {
        emit ComicInstead(request, transfer.kind, transfer.fileName);
        return;
    }
    // Qt reports its transfer timeout with the same error as an abort. Cancel sets the canceled
    // flag, and the size, type and write checks set a problem, so a cancellation with neither is a
    // timeout.
    const bool timedOut = !transfer.canceled && transfer.reply->error() == QNetworkReply::OperationCanceledError &&
                          transfer.problem.isEmpty();
    QString message = transfer.problem;
    if (message.isEmpty() && (transfer.reply->error() != QNetworkReply::NoError || transfer.rejected))
        message = CatalogFault::Describe(transfer.reply, transfer.sslErrors, timedOut, _timeoutMilliseconds);
    if (transfer.bytesDone) {
        // Exactly one side is filled in on failure: the callback then gets no bytes and a message.
        // On success the message is empty, so the message, not the bytes, tells the outcome; a
        // body may be empty too.
        transfer.bytesDone(message.isEmpty() && !transfer.canceled ? transfer.body : QByteArray(),
                           transfer.canceled ? tr("Canceled.") : message);
        return;
    }
    if (transfer.canceled || !message.isEmpty()) {
        if (transfer.file)
            transfer.file->remove();
        if (transfer.canceled)
            emit Canceled(request);
        else
            Fail(request, message);
        return;
    }
    switch (transfer.purpose) {
    case Purpose::Feed: FinishFeed(request, transfer); break;
    case Purpose::SearchDescription: FinishSearchDescription(request, transfer); break;
    case Purpose::Download: FinishDownload(request, transfer); break;
    case Purpose::Image: FinishImage(request, transfer); break;
    case Purpose::Bytes: break;
    }
}

void CatalogTransfers::FinishFeed(int request, Transfer& transfer) {
    const QString type = ContentType(transfer.reply);
    // Told apart before parsing, so that a website's address typed as a catalog gets a helpful
    // message.
    if (type == QLatin1String("text/html")) {
        Fail(request, tr("%1 sent a web page instead of a catalog feed; is this the catalog's address?")
                          .arg(transfer.reply->url().host()));
        return;
    }
    // Built with an explicit length, so zero bytes in the body do not cut it short. The parser is
    // given the reply's address, which after redirections is the final one and not the one asked
    // for.
    const std::string body(transfer.body.constData(), static_cast<size_t>(transfer.body.size()));
    // Parsed here and shared from here on: the interface thread never copies the entries.
    emit FeedReady(request, std::make_shared<const Velloran::CatalogFeed>(
                                Velloran::CatalogFeed::Parse(body, Std(type), Std(transfer.reply->url().toString()))));
}

void CatalogTransfers::FinishSearchDescription(int request, Transfer& transfer) {
    std::string error;
    const std::string body(transfer.body.constData(), static_cast<size_t>(transfer.body.size()));
    const std::string searchTemplate =
        Velloran::OpenSearchDescription::Template(body, Std(transfer.reply->url().toString()), error);
    if (searchTemplate.empty()) {
        Fail(request, LibraryMessages::Translate(error.c_str()));
        return;
    }
    // This feed holds nothing but the template, so Search takes its first branch and cannot come
    // back for another description. The number stays the same, so the caller sees one request.
    Velloran::CatalogFeed feed;
    feed.searchTemplate = searchTemplate;
    Search(request, feed, transfer.searchTerms);
}

void CatalogTransfers::FinishDownload(int request, Transfer& transfer) {
    const QVariant announced = transfer.reply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length header there is nothing to compare and the file goes on to Commit.
    // With one, 1000 bytes announced and 900 written counts as cut short, and the partial file is
    // removed.
    if (announced.isValid() && announced.toLongLong() != transfer.written) {
        transfer.file->remove();
        Fail(request, tr("The download from %1 was cut short: %2 of %3 bytes arrived.")
                          .arg(transfer.reply->url().host())
                          .arg(transfer.written)
                          .arg(announced.toLongLong()));
        return;
    }
    std::string error;
    if (!_cache.Commit(Std(transfer.file->fileName()), Std(transfer.finalPath), transfer.kind, error)) {
        Fail(request, LibraryMessages::Translate(error.c_str()));
        return;
    }
    emit Downloaded(request, transfer.finalPath);
}

void CatalogTransfers::FinishImage(int request, Transfer& transfer) {
    QBuffer buffer(&transfer.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The scaled size is set before reading, so the full picture need not be handed on. With a box
    // of 200x300, a 1000x3000 picture becomes 100x300, while a smaller one keeps its size. An
    // extreme 10x10000 would round to 0x300, which expandedTo raises to 1x300. An invalid box
    // means no scaling.
    if (transfer.imageBox.isValid() && full.isValid() &&
        (full.width() > transfer.imageBox.width() || full.height() > transfer.imageBox.height()))
        reader.setScaledSize(reader.size().scaled(transfer.imageBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (image.isNull()) {
        Fail(request, tr("The picture from %1 could not be read: %2.")
                          .arg(transfer.reply->url().host(), reader.errorString()));
        return;
    }
    emit ImageReady(request, image);
}

void CatalogTransfers::Stop(Transfer& transfer) {
    // Aborting finishes the reply at once, which removes the transfer: nothing may
    // touch it afterwards.
    if (!transfer.reply->isFinished())
        transfer.reply->abort();
}

void CatalogTransfers::Fail(int request, const QString& message) { emit Failed(request, message); }

// Qt's manager-wide signals name only the reply, so the number is searched for by pointer. A reply
// that no longer has a transfer gives -1.
int CatalogTransfers::RequestOf(const QNetworkReply* reply) const {
    for (const auto& [request, transfer] : _transfers)
        if (transfer.reply == reply)
            return request;
    return -1;
}

QString CatalogTransfers::DispositionFileName(const QNetworkReply* reply) {
    // Accepts both filename= and filename*=, skipping a charset and language prefix and an opening
    // quote, then takes everything up to a quote or semicolon. From "attachment;
    // filename*=UTF-8''My%20Comic.cbz" it captures "My%20Comic.cbz", which is decoded to "My
    // Comic.cbz". Without the header nothing matches and the name is empty.
    static const QRegularExpression name(QStringLiteral("filename\\*?\\s*=\\s*(?:[\\w-]*'[\\w-]*')?\"?([^\";]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString disposition = QString::fromLatin1(reply->rawHeader("Content-Disposition"));
    return QUrl::fromPercentEncoding(name.match(disposition).captured(1).toLatin1());
}

QString CatalogTransfers::ContentType(const QNetworkReply* reply) {
    return QString::fromStdString(ComicMediaType::Essence(Std(reply->header(QNetworkRequest::ContentTypeHeader).toString())));
}
