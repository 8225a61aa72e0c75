#pragma once

#include "CatalogFeed.h"
#include "DownloadCache.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// The network side of the catalog client: lives on a thread of its own, where it
// fetches, parses, downloads into the cache and decodes, so the interface thread only
// receives results. Every request ends in exactly one of FeedReady, ComicInstead,
// Downloaded, ImageReady, Failed or Canceled; a failed or canceled download leaves no file.
class CatalogTransfers : public QObject {
    Q_OBJECT
public:
    CatalogTransfers(const QString& cacheFolder, qint64 cacheLimitBytes, int timeoutMilliseconds);
    ~CatalogTransfers() override;

    // Makes the cache folder and removes what downloads of an earlier run left there.
    void Prepare();
    void FetchFeed(int request, const QUrl& address);
    // Fills the feed's search template, fetching its OpenSearch description first when
    // that is all the feed gives.
    void Search(int request, const Velloran::CatalogFeed& feed, const QString& terms);
    void Download(int request, const Velloran::CatalogAcquisition& acquisition);
    void FetchImage(int request, const QUrl& address, const QSize& box);
    // Ends with a call of `done` instead of a signal.
    void FetchBytes(int request, const QUrl& address, std::function<void(const QByteArray&, const QString&)> done);
    void Cancel(int request);
    // Given once per request when the server at `authority` (host:port) asks.
    void SetCredentials(const QString& authority, const QString& user, const QString& password);

    static constexpr qint64 MaximumBodyBytes = 64 * 1024 * 1024;

signals:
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
    enum class Purpose { Feed, SearchDescription, Download, Image, Bytes };
    struct Transfer {
        Purpose purpose = Purpose::Feed;
        QNetworkReply* reply = nullptr;
        QByteArray body;
        QString searchTerms;
        QSize imageBox;
        std::function<void(const QByteArray&, const QString&)> bytesDone;
        // Downloads; for a feed, the comic the server sent instead.
        Velloran::ComicMediaKind kind = Velloran::ComicMediaKind::Unknown;
        QString fileName;
        std::unique_ptr<QFile> file;
        QString finalPath;
        qint64 written = 0;
        // Why the transfer ends early; checked when it finishes.
        bool canceled = false;
        bool rejected = false; // an error status: its body is not the content
        QString problem;
        QList<QSslError> sslErrors;
        bool credentialsGiven = false;
    };

    void Start(int request, const QUrl& address, Transfer transfer);
    void OnHeaders(int request);
    void OnReadyRead(int request);
    void OnFinished(int request);
    void FinishFeed(int request, Transfer& transfer);
    void FinishSearchDescription(int request, Transfer& transfer);
    void FinishDownload(int request, Transfer& transfer);
    void FinishImage(int request, Transfer& transfer);
    static void Stop(Transfer& transfer);
    void Fail(int request, const QString& message);
    int RequestOf(const QNetworkReply* reply) const;
    static QString ContentType(const QNetworkReply* reply);
    static QString DispositionFileName(const QNetworkReply* reply);

    QNetworkAccessManager* _network;
    Velloran::DownloadCache _cache;
    int _timeoutMilliseconds;
    std::map<int, Transfer> _transfers;
    struct Credentials {
        QString user;
        QString password;
    };
    QHash<QString, Credentials> _credentials;
};
