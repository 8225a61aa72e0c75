#include "ComicImageReader.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <set>

namespace {

std::atomic<int> liveReaders{0};

// Readers whose owners let go of them while their threads still ran. Touched on
// the interface thread only.
std::set<ComicImageReader*>& HandedOverReaders() {
    static std::set<ComicImageReader*> readers;
    return readers;
}

// Runs while the application object is destroyed: no event loop will deliver a
// finished notification any more, so wait for the last few reads here.
void DisposeHandedOverReadersAtExit() {
    std::set<ComicImageReader*> readers;
    readers.swap(HandedOverReaders());
    for (ComicImageReader* reader : readers) {
        reader->wait();
        delete reader;
    }
}

} // namespace

ComicImageReader::ComicImageReader(const char* path, const char* file, int width, int height)
    : _path(path ? path : ""), _file(file ? file : ""), _width(width), _height(height) {
    ++liveReaders;
}

ComicImageReader::~ComicImageReader() { --liveReaders; }

std::unique_ptr<QImage> ComicImageReader::TakeImage() { return std::move(_image); }

void ComicImageReader::Dispose(ComicImageReader* reader) {
    if (!reader)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        reader->wait();
        delete reader;
        return;
    }
    static bool exitRoutineAdded = false;
    if (!exitRoutineAdded) {
        qAddPostRoutine(DisposeHandedOverReadersAtExit);
        exitRoutineAdded = true;
    }
    HandedOverReaders().insert(reader);
    // Connect before looking at the state: a thread that ends in between is then
    // caught by one of the two paths, and the guard keeps the other harmless.
    QObject::connect(
        reader, &QThread::finished, application,
        [guard = QPointer<ComicImageReader>(reader)] {
            if (guard && HandedOverReaders().erase(guard.data()) > 0)
                delete guard.data();
        },
        Qt::QueuedConnection);
    if (!reader->isRunning()) {
        HandedOverReaders().erase(reader);
        delete reader;
    }
}

int ComicImageReader::LiveCount() { return liveReaders.load(); }

void ComicImageReader::run() {
    _image.reset();
    emit ReadComplete(this, false, nullptr);
}
