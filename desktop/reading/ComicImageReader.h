#pragma once

#include <QImage>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>

// Decodes one page of a comic on a thread of its own, optionally shrunk inside
// the decoder, and reports once through ReadComplete (queued to the receiver).
//
// Lifetime: the object must outlive its thread. Owners never delete a reader
// directly; they hold it in a ComicImageReaderPointer, whose deleter hands it to
// Dispose: the read is cancelled (it stops before decoding) and the reader
// deletes itself once its thread has ended. Nothing waits for it.
class ComicImageReader : public QThread {
    Q_OBJECT

public:
    // file may be null or empty: the comic's title image. The image is only
    // shrunk when both width and height are greater than 0.
    ComicImageReader(const char* path, const char* file, int width, int height);
    ~ComicImageReader() override;

    std::string Path() const { return _path; }
    std::string File() const { return _file; }

    // Hands the image delivered by ReadComplete to the caller (interface thread,
    // after the delivery). An image nobody took is freed with the reader, so a
    // result whose receiver was destroyed before the delivery does not leak.
    std::unique_ptr<QImage> TakeImage();

    // Cancels the read and deletes the reader once its thread is not running.
    // Never blocks the calling thread.
    static void Dispose(ComicImageReader* reader);
    bool Cancelled() const { return _cancelled.load(); }
    // Readers alive in the process, handed-over ones included.
    static int LiveCount();

signals:
    // reader is the emitter; map is the decoded image (null on failure), owned
    // by the reader until TakeImage. A page that does not decode gives success
    // with a null image.
    void ReadComplete(ComicImageReader* reader, bool success, QImage* map);

protected:
    void run() override;

private:
    std::string _path;
    std::string _file;
    int _width;
    int _height;
    std::unique_ptr<QImage> _image;
    std::atomic<bool> _cancelled{false};
};

struct ComicImageReaderDisposer {
    void operator()(ComicImageReader* reader) const { ComicImageReader::Dispose(reader); }
};
using ComicImageReaderPointer = std::unique_ptr<ComicImageReader, ComicImageReaderDisposer>;
