#pragma once

#include "PageOrder.h"
#include "reading/PageLoader.h"
#include "reading/ReadingSession.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>

class ComicDocument;
class QWidget;

// Opens a comic before its tab opens: lists it once into the document the tab reads
// from, asks for its password where it needs one and reads its ComicInfo.xml. Comics asked for are probed one after another, in
// order, on a worker; only a comic that wants a password is prompted for (and read
// again) on the interface thread.
class ComicProbe : public QObject {
    Q_OBJECT
public:
    // `early` holds the comic's first page when it was read with the listing (Prefetch).
    using Ready =
        std::function<void(const std::string& path, std::shared_ptr<ComicDocument> document, EarlyPage early)>;
    using Failed = std::function<void(const std::string& path, const QString& failure)>;

    // `ready` or `failed` is called on the interface thread, once per request, except for
    // a comic whose password prompt was cancelled: that is closed quietly.
    ComicProbe(QWidget* parent, Ready ready, Failed failed);

    // Lists in `order`, read here on the interface thread, never by the worker.
    void Request(const std::string& path, Velloran::PageOrder order);
    // True while a comic asked for has not been answered yet.
    bool Busy() const { return _running || !_waiting.empty(); }

    // Starts listing `path` on the worker before any window exists, so a launch's comic is
    // read while the window is built, and with it `first`, the page its tab shows first.
    // The next request for the same comic in the same order takes the result; a request
    // for another comic drops it. Interface thread only.
    static void Prefetch(const std::string& path, Velloran::PageOrder order, ReadingSession::OpeningPage first = {});

    // The same probe, whole, on the calling thread. Null when the comic cannot be listed,
    // with the reason in `failure`, or when the user gave up on the password (no reason).
    static std::shared_ptr<ComicDocument> Probe(QWidget* parent, const std::string& path, Velloran::PageOrder order,
                                                QString& failure);

signals:
    // Every comic asked for has been answered.
    void Settled();

private:
    struct Outcome {
        bool locked = false;
        bool failed = false;
        std::string failure; // untranslated
        std::shared_ptr<ComicDocument> document;
        EarlyPage early;
    };
    struct Waiting {
        std::string path;
        Velloran::PageOrder order;
    };

    struct Prefetched {
        std::string path;
        Velloran::PageOrder order;
        QFuture<Outcome> future;
    };

    static Outcome Examine(const std::string& path, Velloran::PageOrder order);
    static QFuture<Outcome> Start(const std::string& path, Velloran::PageOrder order,
                                  ReadingSession::OpeningPage first = {});
    static Prefetched& Early();
    void StartNext();
    void Answer(const Waiting& request, const Outcome& outcome);

    QWidget* _parent;
    Ready _ready;
    Failed _failed;
    std::deque<Waiting> _waiting;
    bool _running = false;
};
