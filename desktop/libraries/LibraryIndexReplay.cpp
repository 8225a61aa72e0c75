/*
 * Turns the stored comics of one library into tree rows for a running scan. Run opens the index
 * and takes one of two ways. By folder, the rows stream through LibraryIndexRows as they are read,
 * and a large library gets a second reader whose half is held back and appended. By series, the
 * whole list is loaded, sorted and grouped, then written through LibraryBatchWriter. Both ways end
 * with Finish, also after a cancel; a library the index lacks gets neither rows nor Finish.
 */
#include "libraries/LibraryIndexReplay.h"

#include "LibraryIndex.h"
#include "NaturalOrder.h"
#include "common/DesktopLogging.h"
#include "common/WorkerPool.h"
#include "libraries/LibraryBatchWriter.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryIndexRows.h"

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace {

// Without a slash the search gives npos, which wraps to 0 when one is added, so the whole path is
// the name.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string IndexFile() { return QFile::encodeName(LibraryCheck::IndexFile()).toStdString(); }

void Log(const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); }

// Away from the scans' own thread, which waits for it.
QThreadPool* SecondReaderPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

// The rows of the walk from `from` to before `to` (all when empty), as they are read.
void ReadInto(const Velloran::LibraryIndex& index, const std::string& key, const std::string& from,
              const std::string& to, LibraryIndexRows& rows) {
    size_t read = 0;
    index.EachComicInWalkOrder(
        key,
        [&rows, &read](const Velloran::IndexedComicView& comic) {
            rows.Add(comic);
            // Asked now and then: the question costs about as much as taking a row.
            return ++read % 256 != 0 || !rows.Canceled();
        },
        from, to);
}

QByteArrayView Bytes(const std::string& text) { return QByteArrayView(text.data(), qsizetype(text.size())); }

} // namespace

LibraryIndexReplay::LibraryIndexReplay(std::shared_ptr<LibraryScanState> scan, bool bySeries)
    : _scan(std::move(scan)), _bySeries(bySeries) {}

bool LibraryIndexReplay::Run(const QString& folder) {
    const std::string key = LibraryCheck::Key(folder);
    const Velloran::LibraryIndex index(IndexFile(), Log);
    if (!index.HasLibrary(key))
        return false;
    if (!_bySeries) {
        ByFolder(index, key);
        return true;
    }
    LibraryBatchWriter writer(_scan);
    // The whole list has to be in memory here, because sorting by series needs every comic before
    // the first row can be placed.
    BySeries(key, index.Comics(key), writer);
    writer.Finish();
    return true;
}

void LibraryIndexReplay::ByFolder(const Velloran::LibraryIndex& index, const std::string& key) {
    LibraryIndexRows rows(_scan, key);
    // An empty split means one reader takes the whole walk. Otherwise the split ends the first
    // range, which excludes it, and starts the second, so no row is read twice or left out.
    const std::string split = index.WalkSplit(key, FoldersForTwoReaders);
    if (split.empty()) {
        ReadInto(index, key, {}, {}, rows);
        rows.Finish();
        return;
    }
    // The second half is read beside the first on a connection of its own; its rows
    // wait, numbered apart, until the first half's are sent.
    auto later = std::make_shared<LibraryIndexRows>(_scan, key, LibraryBatchWriter::Batches::Held);
    auto done = std::make_shared<QSemaphore>();
    SecondReaderPool()->start([later, done, key, split] {
        {
            // The inner block destroys this index before the semaphore is released, so the waiting
            // thread goes on only once the second reader is done with it.
            const Velloran::LibraryIndex own(IndexFile(), Log);
            ReadInto(own, key, split, {}, *later);
            later->Finish();
        }
        done->release();
    });
    ReadInto(index, key, {}, split, rows);
    // `later` belongs to the other thread until the release; appending before that would take rows
    // still being written.
    done->acquire();
    rows.Append(*later);
    rows.Finish();
}

void LibraryIndexReplay::BySeries(const std::string& key, const std::vector<Velloran::IndexedComic>& comics,
                                  LibraryBatchWriter& writer) {
    // Pointers into `comics`, so the sort moves no records; `comics` must stay unchanged until the
    // last row is added.
    std::vector<const Velloran::IndexedComic*> order;
    for (const Velloran::IndexedComic& comic : comics)
        order.push_back(&comic);
    using Velloran::NaturalOrder;
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        // Comics without a series sort last, which lets the grouping loop stop at the first of
        // them.
        if (a->series.empty() != b->series.empty())
            return b->series.empty();
        if (const int series = NaturalOrder::Compare(a->series, b->series))
            return series < 0;
        if (const int volume = NaturalOrder::Compare(a->volume, b->volume))
            return volume < 0;
        if (const int number = NaturalOrder::Compare(a->number, b->number))
            return number < 0;
        // Decides only between equal series, volume and number; comics without a series are
        // compared by volume and number first, too.
        return NaturalOrder::Less(FileName(a->path), FileName(b->path));
    });
    size_t i = 0;
    while (i < order.size() && !order[i]->series.empty() && !writer.Canceled()) {
        const std::string& series = order[i]->series;
        // Not a folder of the disk: the path only tells the series apart.
        const std::string seriesPath = key + "/\x1fseries/" + series;
        const std::int32_t seriesNode = writer.AddNamedFolder(0, Bytes(seriesPath), Bytes(series));
        // Comics without a volume close the series, after its volumes.
        std::vector<const Velloran::IndexedComic*> direct;
        while (i < order.size() && order[i]->series == series) {
            const std::string& volume = order[i]->volume;
            const size_t first = i;
            // Runs to the end of one volume: with its comics at 4, 5 and 6, `first` is 4 and `i`
            // stops at 7.
            while (i < order.size() && order[i]->series == series && order[i]->volume == volume)
                ++i;
            if (volume.empty()) {
                direct.assign(order.begin() + long(first), order.begin() + long(i));
                continue;
            }
            const std::int32_t volumeNode =
                writer.AddNamedFolder(seriesNode, Bytes(seriesPath + '/' + volume), Bytes(volume));
            for (size_t issue = first; issue < i; ++issue)
                writer.AddComic(volumeNode, Velloran::ViewOf(*order[issue]));
        }
        for (const Velloran::IndexedComic* comic : direct)
            writer.AddComic(seriesNode, Velloran::ViewOf(*comic));
    }
    // Unless cancelled, `i` now stands at the first comic without a series; the rest go under node
    // 0, the library.
    for (; i < order.size() && !writer.Canceled(); ++i)
        writer.AddComic(0, Velloran::ViewOf(*order[i]));
}
