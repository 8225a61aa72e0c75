#include "libraries/LibraryIndexReplay.h"

#include "LibraryIndex.h"
#include "NaturalOrder.h"
#include "common/DesktopLogging.h"
#include "libraries/LibraryBatchWriter.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryIndexRows.h"

#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace {

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

QByteArrayView Bytes(const std::string& text) { return QByteArrayView(text.data(), qsizetype(text.size())); }

} // namespace

LibraryIndexReplay::LibraryIndexReplay(std::shared_ptr<LibraryScanState> scan, bool bySeries)
    : _scan(std::move(scan)), _bySeries(bySeries) {}

bool LibraryIndexReplay::Run(const QString& folder) {
    const std::string key = LibraryCheck::Key(folder);
    Velloran::LibraryIndex index(QFile::encodeName(LibraryCheck::IndexFile()).toStdString(),
                                 [](const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); });
    if (!index.HasLibrary(key))
        return false;
    if (!_bySeries) {
        // By folder the rows are sorted into folders as they are read, in the walk's order.
        LibraryIndexRows rows(_scan, key);
        size_t read = 0;
        index.EachComicInWalkOrder(key, [&rows, &read](const Velloran::IndexedComicView& comic) {
            rows.Add(comic);
            // Asked now and then: the question costs about as much as taking a row.
            return ++read % 256 != 0 || !rows.Canceled();
        });
        rows.Finish();
        return true;
    }
    LibraryBatchWriter writer(_scan);
    BySeries(key, index.Comics(key), writer);
    writer.Finish();
    return true;
}

void LibraryIndexReplay::BySeries(const std::string& key, const std::vector<Velloran::IndexedComic>& comics,
                                  LibraryBatchWriter& writer) {
    std::vector<const Velloran::IndexedComic*> order;
    for (const Velloran::IndexedComic& comic : comics)
        order.push_back(&comic);
    using Velloran::NaturalOrder;
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        if (a->series.empty() != b->series.empty())
            return b->series.empty();
        if (const int series = NaturalOrder::Compare(a->series, b->series))
            return series < 0;
        if (const int volume = NaturalOrder::Compare(a->volume, b->volume))
            return volume < 0;
        if (const int number = NaturalOrder::Compare(a->number, b->number))
            return number < 0;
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
    for (; i < order.size() && !writer.Canceled(); ++i)
        writer.AddComic(0, Velloran::ViewOf(*order[i]));
}
