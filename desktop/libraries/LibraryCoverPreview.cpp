/*
 * Fills a label with one comic's cover at a time and gathers page counts, with the reading done on
 * the cover thread pool and the results handled back on this object's thread. A shared request
 * number ties the two sides together: a new selection raises it, and both worker and finished
 * handler give up when theirs is no longer the newest. Page counts come from single covers and
 * from bulk passes, and both end in Record.
 */
#include "libraries/LibraryCoverPreview.h"

#include "common/DesktopLogging.h"
#include "common/ReaderSettings.h"
#include "libraries/ComicCover.h"
#include "libraries/LibraryReadingState.h"
#include "libraries/ThumbnailCache.h"
#include "reading/PreviewLabel.h"

#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

LibraryCoverPreview::LibraryCoverPreview(PreviewLabel* label, QString noPreviewText, const ReaderSettings& settings,
                                         QObject* parent)
    : QObject(parent), _label(label), _noPreviewText(std::move(noPreviewText)), _settings(settings) {}

// Cancelling makes promise.isCanceled() true in the worker, so a pass stops before its next comic;
// a cover already being read is still finished. The workers capture copies and the shared counter,
// not this object, so they may outlive it.
LibraryCoverPreview::~LibraryCoverPreview() {
    for (auto* pass : _passes)
        pass->future().cancel();
}

void LibraryCoverPreview::ShowNothing() {
    ++*_request;
    _label->setText(_noPreviewText);
}

void LibraryCoverPreview::Show(const QString& path) {
    const int request = ++*_request;
    const std::shared_ptr<std::atomic<int>> newest = _request;
    // The previous comic's cover must not stand beside this one while it is read.
    _label->SetImage(QPixmap());
    _label->setText(tr("Loading Preview"));
    const int size = CoverSize();
    // Handed to the worker: the cover is the first page in the reader's order.
    const Velloran::PageOrder order = _settings.PageOrder();
    // Connected before setFuture, so a read that ends at once is still noticed.
    auto* watcher = new QFutureWatcher<ComicCover::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, path] {
        watcher->deleteLater();
        // With A as request 1 and B as request 2, A's result arrives when the counter is 2 and is
        // dropped. This also keeps the empty result of a skipped read from showing as a failure.
        if (request != _request->load())
            return;
        const ComicCover::Result cover = watcher->result();
        if (cover.image.isNull()) {
            qCWarning(previewLog).noquote() << "No preview of" << path + ":" << cover.error;
            _label->SetImage(QPixmap());
            _label->setText(tr("Preview Failed"));
        } else {
            _label->SetImage(QPixmap::fromImage(cover.image));
            LibraryReadingState::Instance().StoreCoverKey(path);
        }
        // Independent of the image: a comic whose cover failed can still tell its page count.
        if (cover.pages > 0)
            Record(path, cover.pages);
    });
    // The cache and the archive are read on the cover thread; a request overtaken
    // by a newer selection before its turn does nothing.
    watcher->setFuture(QtConcurrent::run(ComicCover::Pool(), [path, request, newest, size, order] {
        if (request != newest->load())
            return ComicCover::Result();
        return ComicCover::Obtain(path, size, order);
    }));
}

int LibraryCoverPreview::CoverSize() const {
    // A tall panel or a high-density screen gets x-large or xx-large covers.
    const QSize shown = _label->size() * _label->devicePixelRatioF();
    // LargeSize is the floor, so a small or not yet laid out label still gets a usable cover. The
    // longer side decides: 200 by 300 at ratio 2 asks for at least 600.
    return ThumbnailCache::StandardSize(std::max({shown.width(), shown.height(), int(ThumbnailCache::LargeSize)}));
}

void LibraryCoverPreview::CountPages(const QStringList& paths) {
    auto* watcher = new QFutureWatcher<PageCount>(this);
    _passes.append(watcher);
    // Counts arrive while the pass runs; `end` is exclusive.
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher](int begin, int end) {
        for (int index = begin; index < end; ++index) {
            const PageCount counted = watcher->resultAt(index);
            Record(counted.first, counted.second);
        }
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        _passes.removeOne(watcher);
        watcher->deleteLater();
    });
    const Velloran::PageOrder order = _settings.PageOrder();
    watcher->setFuture(QtConcurrent::run(ComicCover::Pool(), [paths, order](QPromise<PageCount>& promise) {
        for (const QString& path : paths) {
            if (promise.isCanceled())
                return;
            const int pages = ComicCover::Obtain(path, ThumbnailCache::LargeSize, order).pages;
            if (pages > 0)
                promise.addResult(PageCount(path, pages));
        }
    }));
}

// Stored before the signal, so a slot that reads PageCounts() finds the new value.
void LibraryCoverPreview::Record(const QString& path, int pages) {
    _pageCounts.insert(path, pages);
    emit PagesCounted(path, pages);
}
