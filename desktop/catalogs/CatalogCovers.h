#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class CatalogClient;
class QImage;

// Cover thumbnails of catalog entries: kept in memory, on disk beside the downloads,
// and fetched through the catalog client otherwise. The disk is read and written on
// a worker and the picture scaled on the client's thread; the interface thread only
// asks and is told. Only the covers asked for last are fetched, a few at a time, so a
// list scrolled quickly through thousands of entries fetches what it shows.
class CatalogCovers : public QObject {
    Q_OBJECT
public:
    CatalogCovers(CatalogClient* client, const QString& folder, int size, QObject* parent = nullptr);

    // The cover when it is here; otherwise null, and CoverReady follows once it is.
    QPixmap Cover(const QString& address);
    // Forgets the covers asked for but not yet fetched other than `shown`: the rows
    // they were for have scrolled away. Fetches on their way finish.
    void KeepOnly(const QSet<QString>& shown);

    static constexpr int ParallelFetches = 4;
    static constexpr int WantedLimit = 64;
    static constexpr qint64 DiskLimitBytes = 64 * 1024 * 1024;

signals:
    void CoverReady(const QString& address);

private:
    void Pump();
    void LookedUp(const QString& address, const QImage& image);
    void Fetched(int request, const QImage& image);
    void Refused(int request);
    QString FileOf(const QString& address) const;

    CatalogClient* _client;
    QString _folder;
    QSize _box;
    QCache<QString, QPixmap> _memory;
    QSet<QString> _failed;
    QStringList _wanted; // most recent last
    QSet<QString> _running;
    QHash<int, QString> _requests;
    int _written = 0;
};
