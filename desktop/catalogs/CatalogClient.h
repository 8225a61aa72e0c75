#pragma once

#include "CatalogFeed.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CatalogTransfers;
class QThread;

// How workers reach a client: cleared when the client goes, so a late worker finds
// nothing instead of a deleted client.
struct CatalogClientLink {
    std::mutex lock;
    CatalogTransfers* transfers = nullptr;
    std::atomic<int>* lastRequest = nullptr;
};

// What the interface uses to reach catalogs. Every call returns at once with a request
// number; the network work, parsing and writing run on the client's own thread and the
// result arrives as a signal carrying that number. A request ends with exactly one of
// FeedReady, ComicInstead, Downloaded, ImageReady, Failed or Canceled.
class CatalogClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString cacheFolder = DefaultCacheFolder();
        qint64 cacheLimitBytes = qint64(2) * 1024 * 1024 * 1024;
        int timeoutMilliseconds = 30000; // without a byte arriving
    };

    explicit CatalogClient(const Options& options, QObject* parent = nullptr);
    // Cancels what is running; the thread ends on its own, never waited for here, and
    // the program's exit drains it with the worker pools.
    ~CatalogClient() override;

    static QString DefaultCacheFolder();

    int FetchFeed(const QUrl& address);
    // The next page of a feed; -1 when it has none.
    int FetchNext(const Velloran::CatalogFeed& feed);
    int Search(const Velloran::CatalogFeed& feed, const QString& terms);
    // Into the download cache, or straight from it when it is already there.
    int Download(const Velloran::CatalogAcquisition& acquisition);
    // Scaled on the client's thread to fit `box` when one is given.
    int FetchImage(const QUrl& address, const QSize& box = QSize());
    // The body as it came, handed to `done` on the client's own thread (never the
    // interface's): for workers that wait for it. `done` is called exactly once, with
    // an empty message on success.
    using BytesDone = std::function<void(const QByteArray& body, const QString& message)>;
    int FetchBytes(const QUrl& address, BytesDone done);
    // The same from any thread, through the client's link; false when the client is gone.
    static bool FetchBytes(const std::shared_ptr<CatalogClientLink>& link, const QUrl& address, BytesDone done);
    std::shared_ptr<CatalogClientLink> Link() const { return _link; }
    int TimeoutMilliseconds() const { return _timeoutMilliseconds; }
    void Cancel(int request);
    // For the server of `catalog`, given when it asks (HTTP Basic or Digest).
    void SetCredentials(const QUrl& catalog, const QString& user, const QString& password);

signals:
    // Shared and never changed: a feed of thousands of entries is not copied on its way.
    void FeedReady(int request, std::shared_ptr<const Velloran::CatalogFeed> feed);
    // A feed was asked for and the server began sending a comic file instead; its name
    // when the server gave one.
    void ComicInstead(int request, Velloran::ComicMediaKind kind, const QString& fileName);
    void DownloadProgress(int request, qint64 received, qint64 total);
    void Downloaded(int request, const QString& path);
    void ImageReady(int request, const QImage& image);
    void Failed(int request, const QString& message);
    void Canceled(int request);

private:
    template <typename Work>
    int Post(Work work);

    QThread* _thread;
    CatalogTransfers* _transfers;
    // Workers ask for bytes too.
    std::atomic<int> _lastRequest{0};
    std::shared_ptr<CatalogClientLink> _link;
    int _timeoutMilliseconds;
};
