#include "window/ComicProbe.h"

#include "ComicFile.h"
#include "EncryptedComicException.h"
#include "FileFormatMinizipException.h"
#include "VByteArray.h"
#include "VException.h"
#include "common/WorkerPool.h"
#include "window/ComicPasswordPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

QString Translated(const char* failure) { return QCoreApplication::translate("Orvandel", failure); }

QThreadPool* ProbePool() {
    // One comic at a time, so that tabs open in the order they were asked for.
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

} // namespace

ComicProbe::ComicProbe(QWidget* parent, Ready ready, Failed failed)
    : QObject(parent), _parent(parent), _ready(std::move(ready)), _failed(std::move(failed)) {}

void ComicProbe::Request(const std::string& path) {
    _waiting.push_back(path);
    StartNext();
}

void ComicProbe::StartNext() {
    if (_running || _waiting.empty())
        return;
    _running = true;
    const std::string path = _waiting.front();
    _waiting.pop_front();
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        Answer(path, outcome);
        _running = false;
        StartNext();
    });
    watcher->setFuture(QtConcurrent::run(ProbePool(), [path] { return Examine(path); }));
}

void ComicProbe::Answer(const std::string& path, const Outcome& outcome) {
    if (outcome.failed) {
        _failed(Translated(outcome.failure.c_str()));
        return;
    }
    if (!outcome.locked) {
        _ready(path, outcome.info);
        return;
    }
    // Asking for the password is the interface thread's; a comic that wants one is
    // read again there with each answer.
    Velloran::ComicInfo info;
    QString failure;
    if (Probe(_parent, path, info, failure))
        _ready(path, info);
    else
        _failed(failure);
}

ComicProbe::Outcome ComicProbe::Examine(const std::string& path) {
    Outcome outcome;
    try {
        Read(path, outcome.info);
    } catch (const Velloran::EncryptedComicException&) {
        outcome.locked = true;
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.failure = e.what();
    } catch (const Velloran::FileFormatMinizipException& e) {
        // The ZIP reader's own exception is not a std::exception.
        outcome.failed = true;
        outcome.failure = e.what();
    }
    return outcome;
}

void ComicProbe::Read(const std::string& path, Velloran::ComicInfo& info) {
    using Velloran::ComicFile;
    const std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(path.c_str());
    // Entries, not headers, may be what is locked: one page read tells, unless the
    // listing already says no entry is.
    Velloran::VByteArray bytes;
    if (comic->NumberOfPages() > 0 && comic->MayHoldLockedEntries()) {
        try {
            comic->GetTitleImage(bytes);
        } catch (const Velloran::EncryptedComicException&) {
            throw;
        } catch (const Velloran::VException&) {
            // A damaged page is the page view's to show.
        } catch (const Velloran::FileFormatMinizipException&) {
        }
    }
    try {
        if (comic->GetComicInformation(bytes) &&
            !Velloran::ComicInfo::Parse(std::string(bytes.ConstData(), bytes.Size()), info))
            qWarning() << "Ignoring the malformed ComicInfo.xml of" << QString::fromUtf8(path.c_str());
    } catch (const Velloran::EncryptedComicException&) {
        throw;
    } catch (const Velloran::VException& unreadable) {
        qWarning() << "Ignoring the unreadable ComicInfo.xml of" << QString::fromUtf8(path.c_str()) << ":"
                   << unreadable.what();
    } catch (const Velloran::FileFormatMinizipException& unreadable) {
        qWarning() << "Ignoring the unreadable ComicInfo.xml of" << QString::fromUtf8(path.c_str()) << ":"
                   << unreadable.what();
    }
}

bool ComicProbe::Probe(QWidget* parent, const std::string& path, Velloran::ComicInfo& info, QString& failure) {
    try {
        const bool unlocked = ComicPasswordPrompt::Unlock(parent, path, [&] { Read(path, info); });
        if (!unlocked)
            failure = Translated("The comic was not opened without its password.");
        return unlocked;
    } catch (const std::exception& e) {
        failure = Translated(e.what());
    } catch (const Velloran::FileFormatMinizipException& e) {
        failure = Translated(e.what());
    }
    return false;
}
