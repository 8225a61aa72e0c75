/*
 * Looks for a cover in memory, then in a file on disk, then through the client. Cover answers from
 * memory or queues the address; Pump starts disk look-ups, and LookedUp either publishes the
 * picture or asks the client, whose answer comes back to Fetched or Refused. An address stays in
 * _running from Pump until its picture arrives or is refused, which is what limits the parallel
 * work, and each ending calls Pump again.
 */
#include "CatalogCovers.h"

#include "CatalogClient.h"
#include "DownloadCache.h"
#include "common/WorkerPool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

QThreadPool* DiskPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

} // namespace

// Covers are inserted at QCache's default cost of 1, so the limit of 2000 counts pictures, not
// bytes.
CatalogCovers::CatalogCovers(CatalogClient* client, const QString& folder, int size, QObject* parent)
    : QObject(parent), _client(client), _folder(folder), _box(size, size), _memory(2000) {
    connect(_client, &CatalogClient::ImageReady, this, &CatalogCovers::Fetched);
    connect(_client, &CatalogClient::Failed, this, [this](int request, const QString&) { Refused(request); });
    connect(_client, &CatalogClient::Canceled, this, &CatalogCovers::Refused);
}

// Hashing turns an address of any length and any characters into a valid file name. The width is
// part of the name, so sizes don't mix: a size of 96 gives 32 hexadecimal digits followed by
// "-96.png".
QString CatalogCovers::FileOf(const QString& address) const {
    return _folder + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral("-%1.png").arg(_box.width());
}

QPixmap CatalogCovers::Cover(const QString& address) {
    if (const QPixmap* held = _memory.object(address))
        return *held;
    // A refused address is not tried again during this object's lifetime, and one under way is not
    // started twice.
    if (_failed.contains(address) || _running.contains(address))
        return {};
    // Asking again moves an address to the end of the list, where Pump takes its next one.
    _wanted.removeOne(address);
    _wanted.append(address);
    // Covers scrolled past long ago are no longer worth fetching.
    while (_wanted.size() > WantedLimit)
        _wanted.removeFirst();
    Pump();
    return {};
}

void CatalogCovers::KeepOnly(const QSet<QString>& shown) {
    _wanted.removeIf([&shown](const QString& address) { return !shown.contains(address); });
}

void CatalogCovers::Pump() {
    while (_running.size() < ParallelFetches && !_wanted.isEmpty()) {
        const QString address = _wanted.takeLast();
        _running.insert(address);
        const QString file = FileOf(address);
        // The watcher is a child of this object, which is also the context of the connection, so
        // no result is delivered after the covers are gone.
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, address] {
            LookedUp(address, watcher->result());
            watcher->deleteLater();
        });
        watcher->setFuture(QtConcurrent::run(DiskPool(), [file] {
            const QImage image(file);
            if (!image.isNull())
                Velloran::DownloadCache::Touch(file.toStdString());
            return image;
        }));
    }
}

void CatalogCovers::LookedUp(const QString& address, const QImage& image) {
    if (image.isNull()) {
        // The address stays in _running, so the fetch keeps its slot. The number is recorded
        // before the answer can be handled, because the client's results arrive through queued
        // signals.
        _requests.insert(_client->FetchImage(QUrl(address), _box), address);
        return;
    }
    _running.remove(address);
    _memory.insert(address, new QPixmap(QPixmap::fromImage(image)));
    emit CoverReady(address);
    Pump();
}

void CatalogCovers::Fetched(int request, const QImage& image) {
    // The client also announces requests made by others; their numbers are not in the table, so
    // take gives an empty address and they are ignored.
    const QString address = _requests.take(request);
    if (address.isEmpty())
        return;
    _running.remove(address);
    _memory.insert(address, new QPixmap(QPixmap::fromImage(image)));
    const QString file = FileOf(address);
    const QString folder = _folder;
    // Now and then the folder is trimmed to its size, the covers seen longest ago first.
    const bool trim = ++_written % 64 == 0;
    (void)QtConcurrent::run(DiskPool(), [folder, file, image, trim] {
        // Written whole or not at all, so a later look-up never reads half a picture.
        QDir().mkpath(folder);
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && image.save(&out, "PNG"))
            out.commit();
        if (trim)
            Velloran::DownloadCache(folder.toStdString(), DiskLimitBytes).Trim();
    });
    emit CoverReady(address);
    Pump();
}

void CatalogCovers::Refused(int request) {
    const QString address = _requests.take(request);
    if (address.isEmpty())
        return;
    _running.remove(address);
    _failed.insert(address);
    Pump();
}
