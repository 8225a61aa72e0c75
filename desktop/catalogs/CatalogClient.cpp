/*
 * Lets its caller order network work that runs on a private thread. The constructor moves a
 * transfers object to that thread and relays its signals; each request method takes a number
 * through Post and queues a lambda there, so the result comes back later under the same number.
 * Workers go through a shared link instead, whose lock and null pointer tell them whether the
 * client still exists. Destruction clears that link first and only then queues the deletion of the
 * transfers.
 */
#include "CatalogClient.h"

#include "CatalogAddress.h"
#include "CatalogTransfers.h"
#include "common/WorkerPool.h"

#include <QStandardPaths>
#include <QThread>

CatalogClient::CatalogClient(const Options& options, QObject* parent)
    : QObject(parent), _thread(new QThread),
      _transfers(new CatalogTransfers(options.cacheFolder, options.cacheLimitBytes, options.timeoutMilliseconds)),
      _link(std::make_shared<CatalogClientLink>()), _timeoutMilliseconds(options.timeoutMilliseconds) {
    _link->transfers = _transfers;
    _link->lastRequest = &_lastRequest;
    _thread->setObjectName(QStringLiteral("Catalogs"));
    // From here on, a call made on the transfers through invokeMethod is queued to the new thread
    // instead of running in the caller.
    _transfers->moveToThread(_thread);
    // Signals emitted on the transfers' thread are queued to the client's thread, so receivers
    // there need no locking of their own.
    connect(_transfers, &CatalogTransfers::FeedReady, this, &CatalogClient::FeedReady);
    connect(_transfers, &CatalogTransfers::ComicInstead, this, &CatalogClient::ComicInstead);
    connect(_transfers, &CatalogTransfers::DownloadProgress, this, &CatalogClient::DownloadProgress);
    connect(_transfers, &CatalogTransfers::Downloaded, this, &CatalogClient::Downloaded);
    connect(_transfers, &CatalogTransfers::ImageReady, this, &CatalogClient::ImageReady);
    connect(_transfers, &CatalogTransfers::Failed, this, &CatalogClient::Failed);
    connect(_transfers, &CatalogTransfers::Canceled, this, &CatalogClient::Canceled);
    connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    _thread->start();
    CatalogTransfers* transfers = _transfers;
    // Queued before the constructor returns, so Prepare runs on the new thread ahead of any
    // request posted later.
    QMetaObject::invokeMethod(transfers, [transfers] { transfers->Prepare(); });
}

CatalogClient::~CatalogClient() {
    // Deleting the transfers on their own thread cancels them, removing partial files;
    // then the thread ends and deletes itself. At exit the drain waits for that.
    {
        // Cleared before the deletion is queued: a worker already inside the static FetchBytes
        // finishes posting first, and one that comes later finds null and gets false.
        std::lock_guard<std::mutex> lock(_link->lock);
        _link->transfers = nullptr;
        _link->lastRequest = nullptr;
    }
    CatalogTransfers* transfers = _transfers;
    QThread* thread = _thread;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // A direct connection sets the flag on the ending thread itself, without needing another event
    // loop to deliver it. The flag is shared because both lambdas outlive this destructor.
    connect(thread, &QThread::finished, thread, [ended] { *ended = true; }, Qt::DirectConnection);
    WorkerPool::AddDrainCheck([ended] { return ended->load(); });
    // Captures the two local pointers and not the client, which is gone by the time this runs.
    QMetaObject::invokeMethod(transfers, [transfers, thread] {
        delete transfers;
        thread->quit();
    });
}

QString CatalogClient::DefaultCacheFolder() {
    // Named like the settings folder, whatever the executable is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Velloran/Tessarine/catalogs");
}

// Numbers count up from 1, and the atomic increment keeps them distinct from those that workers
// take through the link. The lambda gets a copy of the transfers pointer, so it never reads the
// client's members from the other thread.
template <typename Work>
int CatalogClient::Post(Work work) {
    const int request = ++_lastRequest;
    CatalogTransfers* transfers = _transfers;
    QMetaObject::invokeMethod(transfers, [transfers, request, work] { work(transfers, request); });
    return request;
}

int CatalogClient::FetchFeed(const QUrl& address) {
    return Post([address](CatalogTransfers* transfers, int request) { transfers->FetchFeed(request, address); });
}

int CatalogClient::FetchNext(const Velloran::CatalogFeed& feed) {
    // Request numbers start at 1, so -1 cannot be mistaken for one.
    if (feed.nextHref.empty())
        return -1;
    return FetchFeed(QUrl(QString::fromStdString(feed.nextHref)));
}

int CatalogClient::Search(const Velloran::CatalogFeed& feed, const QString& terms) {
    // Only what the search needs crosses to the other thread, not the entries.
    Velloran::CatalogFeed search;
    search.address = feed.address;
    search.searchTemplate = feed.searchTemplate;
    search.searchDescriptionHref = feed.searchDescriptionHref;
    return Post([search, terms](CatalogTransfers* transfers, int request) { transfers->Search(request, search, terms); });
}

int CatalogClient::Download(const Velloran::CatalogAcquisition& acquisition) {
    return Post([acquisition](CatalogTransfers* transfers, int request) { transfers->Download(request, acquisition); });
}

int CatalogClient::FetchImage(const QUrl& address, const QSize& box) {
    return Post([address, box](CatalogTransfers* transfers, int request) { transfers->FetchImage(request, address, box); });
}

int CatalogClient::FetchBytes(const QUrl& address, BytesDone done) {
    return Post([address, done](CatalogTransfers* transfers, int request) { transfers->FetchBytes(request, address, done); });
}

bool CatalogClient::FetchBytes(const std::shared_ptr<CatalogClientLink>& link, const QUrl& address, BytesDone done) {
    std::lock_guard<std::mutex> lock(link->lock);
    if (!link->transfers)
        return false;
    // Posted while the client exists, the call runs before the transfers are deleted.
    CatalogTransfers* transfers = link->transfers;
    // The counter is a member of the client, so it may be touched only under the lock that the
    // destructor takes before clearing the link.
    const int request = ++*link->lastRequest;
    QMetaObject::invokeMethod(transfers, [transfers, request, address, done] { transfers->FetchBytes(request, address, done); });
    return true;
}

void CatalogClient::Cancel(int request) {
    // Queued like the requests, so a cancellation arrives behind the request posted before it. A
    // result already on its way back can still be delivered.
    CatalogTransfers* transfers = _transfers;
    QMetaObject::invokeMethod(transfers, [transfers, request] { transfers->Cancel(request); });
}

void CatalogClient::SetCredentials(const QUrl& catalog, const QString& user, const QString& password) {
    const QString authority = QString::fromStdString(Velloran::CatalogAddress::Authority(catalog.toString().toStdString()));
    CatalogTransfers* transfers = _transfers;
    QMetaObject::invokeMethod(transfers, [transfers, authority, user, password] {
        transfers->SetCredentials(authority, user, password);
    });
}
