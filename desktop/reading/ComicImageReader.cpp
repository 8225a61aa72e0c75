#include "reading/ComicImageReader.h"

#include "ComicFile.h"
#include "common/DesktopLogging.h"
#include "FileFormatMinizipException.h"
#include "common/WorkerPool.h"
#include "reading/ScaledImageDecoder.h"
#include "VByteArray.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>

#include <set>

namespace {

std::atomic<int> liveReaders{0};

// Handed-over readers whose threads had not ended yet. The interface thread adds and
// removes them; the exit routine reads the set after the event loop has stopped.
QMutex handedOverLock;
std::set<ComicImageReader*>& HandedOverReaders() {
    static std::set<ComicImageReader*> readers;
    return readers;
}

// Runs while the application object is destroyed, when no deferred deletion will be
// delivered any more (a program that drained first has none left). Readers whose
// threads ended are deleted; a running one is left to the end of the process rather
// than waited for or deleted while it runs.
void DisposeHandedOverReadersAtExit() {
    std::set<ComicImageReader*> readers;
    {
        QMutexLocker lock(&handedOverLock);
        readers.swap(HandedOverReaders());
    }
    for (ComicImageReader* reader : readers) {
        if (reader->isFinished())
            delete reader;
    }
}

// Checked by the exit drain while the event loop still delivers the deletions. It
// never touches a reader, which the interface thread may be deleting meanwhile.
bool HandedOverReadersGone() {
    QMutexLocker lock(&handedOverLock);
    return HandedOverReaders().empty();
}

void Forget(ComicImageReader* reader) {
    QMutexLocker lock(&handedOverLock);
    HandedOverReaders().erase(reader);
}

} // namespace

ComicImageReader::ComicImageReader(const char* path, const char* file, int width, int height)
    : _path(path ? path : ""), _file(file ? file : ""), _width(width), _height(height) {
    ++liveReaders;
}

ComicImageReader::~ComicImageReader() {
    Forget(this);
    --liveReaders;
}

std::unique_ptr<QImage> ComicImageReader::TakeImage() { return std::move(_image); }

void ComicImageReader::Dispose(ComicImageReader* reader) {
    if (!reader)
        return;
    reader->_cancelled = true;
    // Deleted later, never at once: a result the reader already posted may still be on
    // its way to a receiver that compares the reader pointer, and is delivered first.
    // Without an application object there is no event loop: a reader whose thread
    // ended is deleted now, a running one is left to the end of the process.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        if (reader->isFinished() || !reader->isRunning())
            delete reader;
        return;
    }
    static const bool exitRoutineAdded = [] {
        qAddPostRoutine(DisposeHandedOverReadersAtExit);
        WorkerPool::AddDrainCheck(HandedOverReadersGone);
        return true;
    }();
    (void)exitRoutineAdded;
    {
        QMutexLocker lock(&handedOverLock);
        HandedOverReaders().insert(reader);
    }
    // Deleted by a queued call on the interface thread, after anything the reader
    // posted before. Connected before looking at the state, so a thread that ends in
    // between is caught by one path or the other; the guard makes a second one harmless.
    const auto deleteLater = [reader] {
        QPointer<ComicImageReader> guard(reader);
        return [guard] {
            if (guard)
                delete guard.data();
        };
    };
    QObject::connect(reader, &QThread::finished, application, deleteLater(), Qt::QueuedConnection);
    if (!reader->isRunning())
        QMetaObject::invokeMethod(application, deleteLater(), Qt::QueuedConnection);
}

int ComicImageReader::LiveCount() { return liveReaders.load(); }

void ComicImageReader::run() {
    std::unique_ptr<Velloran::ComicFile> comic;
    std::unique_ptr<QImage> image;
    bool success = false;
    try {
        comic = Velloran::ComicFile::OpenComicFile(_path.c_str());
        Velloran::VByteArray bytes;
        if (_file.empty())
            comic->GetTitleImage(bytes);
        else
            comic->GetFile(_file.c_str(), bytes);
        // Nobody wants the picture any more: skip the costly part.
        if (!_cancelled) {
            const QSize box = _width > 0 && _height > 0 ? QSize(_width, _height) : QSize();
            ScaledImageDecoder::Result decoded = ScaledImageDecoder::Decode(
                QByteArray::fromRawData(bytes.ConstData(), static_cast<qsizetype>(bytes.Size())), box);
            // Bytes that are no picture still count as read, with an empty image.
            image = std::make_unique<QImage>(std::move(decoded.image));
            success = true;
        }
    } catch (const std::exception& failure) {
        qCWarning(previewLog) << "Could not read a preview of" << QString::fromStdString(_path) << ":" << failure.what();
        image.reset();
        success = false;
    } catch (const Velloran::FileFormatMinizipException& failure) {
        qCWarning(previewLog) << "Could not read a preview of" << QString::fromStdString(_path) << ":" << failure.what();
        image.reset();
        success = false;
    }
    _image = std::move(image);
    emit ReadComplete(this, success, _image.get());
    // _image is the receiver's from here on: the thread does not touch it again.
    comic.reset();
}
