#include "ComicImageReader.h"

#include "ComicFile.h"
#include "ComicUtilities.h"
#include "DesktopComicUtilities.h"
#include "DesktopLogging.h"
#include "FileFormatMinizipException.h"
#include "VByteArray.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>

#include <algorithm>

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
    std::set<ComicImageReader*>& readers = HandedOverReaders();
    while (!readers.empty()) {
        ComicImageReader* reader = *readers.begin();
        readers.erase(readers.begin());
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

        DesktopComicUtilities::ApplyImageAllocationLimit();
        QByteArray data = QByteArray::fromRawData(bytes.ConstData(), static_cast<qsizetype>(bytes.Size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader decoder(&buffer);
        decoder.setAutoDetectImageFormat(true);
        if (_width > 0 && _height > 0) {
            // Decoders that can (JPEG) then skip most of the work of a full decode.
            const QSize size = decoder.size();
            if (size.width() > 0 && size.height() > 0) {
                const double factor =
                    Velloran::ComicUtilities::ScaleKeepAspectRatio(size.width(), size.height(), _width, _height);
                if (factor < 1.0) {
                    // A sliver of a page still gets one pixel rather than none.
                    decoder.setScaledSize(QSize(std::max(1, static_cast<int>(size.width() * factor)),
                                                std::max(1, static_cast<int>(size.height() * factor))));
                }
            }
        }
        image = std::make_unique<QImage>(decoder.read());
        success = true;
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
