#pragma once

#include "CatalogFeed.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

class CatalogTransfers;
class QThread;

// What the interface uses to reach catalogs. Every call returns at once with a request
// number; the network work, parsing and writing run on the client's own thread and the
// result arrives as a signal carrying that number. A request ends with exactly one of
// FeedReady, Downloaded, ImageReady, Failed or Canceled.
class CatalogClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString cacheFolder = DefaultCacheFolder();
        qint64 cacheLimitBytes = qint64(2) * 1024 * 1024 * 1024;
        int timeoutMilliseconds = 30000; // without a byte arriving
    };

    explicit CatalogClient(const Options& options, QObject* parent = nullptr);
    // Cancels what is running; the thread ends on its own, never waited for here.
    ~CatalogClient() override;

    static QString DefaultCacheFolder();

    int FetchFeed(const QUrl& address);
    // The next page of a feed; -1 when it has none.
    int FetchNext(const Velloran::CatalogFeed& feed);
    int Search(const Velloran::CatalogFeed& feed, const QString& terms);
    // Into the download cache, or straight from it when it is already there.
    int Download(const Velloran::CatalogAcquisition& acquisition);
    int FetchImage(const QUrl& address);
    void Cancel(int request);
    // For the server of `catalog`, given when it asks (HTTP Basic or Digest).
    void SetCredentials(const QUrl& catalog, const QString& user, const QString& password);

signals:
    void FeedReady(int request, const Velloran::CatalogFeed& feed);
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
    int _lastRequest = 0;
};
