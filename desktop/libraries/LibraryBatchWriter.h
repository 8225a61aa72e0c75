#pragma once

#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryText.h"

#include <QByteArrayView>
#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velloran {
struct IndexedComicView;
struct ShownComic;
} // namespace Velloran

struct LibraryScanState;

// Puts rows read from the index into a scan's batches, on the thread that reads them:
// names are copied as the index holds them, and only those it does not hold yet are
// worked out (and stored for the next start once the scan is done).
class LibraryBatchWriter {
public:
    // Held, the batches wait for SendAfter instead of going to the window, numbered as
    // if they came first.
    enum class Batches { Sent, Held };
    explicit LibraryBatchWriter(std::shared_ptr<LibraryScanState> scan, Batches batches = Batches::Sent);
    ~LibraryBatchWriter();

    // Each returns the new node's number.
    std::int32_t AddFolder(std::int32_t parent, QByteArrayView path);
    std::int32_t AddNamedFolder(std::int32_t parent, QByteArrayView path, QByteArrayView name);
    std::int32_t AddComic(std::int32_t parent, QByteArrayView folder, QByteArrayView fileName, QByteArrayView shown,
                          QByteArrayView folded, int kind, int pages, int rememberedPage);
    // The same straight from an index row; `fileName` is the end of its path.
    std::int32_t AddComic(std::int32_t parent, const Velloran::IndexedComicView& comic, std::string_view fileName);
    std::int32_t AddComic(std::int32_t parent, const Velloran::IndexedComicView& comic);
    bool Canceled() const;
    // Sends what is left and ends the scan; held, only keeps what is left.
    void Finish();
    // Sends the batches `later` held after these, their nodes numbered on from here.
    void SendAfter(LibraryBatchWriter& later);

private:
    struct Names {
        LibraryText::Span shown, folded;
    };
    // Works out the shown name and search text of `comic` (UTF-8) into `text`, to be
    // stored for the next start.
    Names NamesOf(const Velloran::IndexedComicView& comic, LibraryText& text);
    std::int32_t Added();
    void NewBatch();
    void Flush();

    std::shared_ptr<LibraryScanState> _scan;
    Batches _batches = Batches::Sent;
    std::vector<LibraryScanBatchPointer> _held;
    LibraryScanBatchPointer _batch;
    QElapsedTimer _sinceFlush;
    std::int32_t _nextNode = 1;
    long _comics = 0;
    LibraryText _scratch;
    std::vector<Velloran::ShownComic> _toStore;
    std::string _utf8;
};
