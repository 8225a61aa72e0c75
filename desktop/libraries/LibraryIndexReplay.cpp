#include "libraries/LibraryIndexReplay.h"

#include "LibraryIndex.h"
#include "NaturalOrder.h"
#include "common/DesktopLogging.h"
#include "common/NativePath.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryIndexRows.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace {

// Steps handed to the building worker at once, as the walk hands them.
constexpr size_t StepsPerHandOver = 64;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

QString Decoded(const std::string& bytes) { return NativePath::Decode(bytes); }

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

LibraryIndexReplay::LibraryIndexReplay(std::shared_ptr<LibraryScanState> scan, bool bySeries)
    : _scan(std::move(scan)), _bySeries(bySeries) {}

bool LibraryIndexReplay::Run(const QString& folder) {
    const QString root = QDir::cleanPath(folder);
    const std::string key = LibraryCheck::Key(folder);
    Velloran::LibraryIndex index(QFile::encodeName(LibraryCheck::IndexFile()).toStdString(),
                                 [](const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); });
    if (!index.HasLibrary(key))
        return false;
    if (!_bySeries) {
        // By folder the rows are sorted into folders as they are read, in the walk's order.
        LibraryIndexRows rows(_scan, key);
        index.EachComicInTreeOrder(key, [this, &rows](const Velloran::IndexedComicView& comic) {
            if (_scan->promise.isCanceled())
                return false;
            rows.Add(comic);
            return true;
        });
        rows.Finish();
        return true;
    }
    Emit(LibraryWalkStep{true, QString(), root, {}});
    std::vector<Velloran::IndexedComic> comics = index.Comics(key);
    BySeries(root, comics);
    LibraryScanBuilder::Hand(_scan, std::exchange(_steps, {}), true);
    return true;
}

void LibraryIndexReplay::BySeries(const QString& root, const std::vector<Velloran::IndexedComic>& comics) {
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
    std::vector<LibraryListed> loose;
    for (size_t i = 0; i < order.size();) {
        const Velloran::IndexedComic& first = *order[i];
        if (first.series.empty()) {
            for (; i < order.size(); ++i)
                loose.push_back(FromIndex(*order[i], true));
            break;
        }
        const QString series = QString::fromStdString(first.series);
        const QString seriesPath = root + QStringLiteral("/\x1fseries/") + series;
        Emit(LibraryWalkStep{true, series, seriesPath, {}, true});
        // A folder's own comics come when it is left: those without a volume
        // close the series, after its volumes.
        std::vector<LibraryListed> direct;
        while (i < order.size() && order[i]->series == first.series) {
            const std::string volume = order[i]->volume;
            std::vector<LibraryListed> issues;
            for (; i < order.size() && order[i]->series == first.series && order[i]->volume == volume; ++i)
                issues.push_back(FromIndex(*order[i], true));
            if (volume.empty()) {
                direct = std::move(issues);
                continue;
            }
            const QString name = QString::fromStdString(volume);
            Emit(LibraryWalkStep{true, name, seriesPath + QLatin1Char('/') + name, {}, true});
            Emit(LibraryWalkStep{false, QString(), QString(), std::move(issues)});
        }
        Emit(LibraryWalkStep{false, QString(), QString(), std::move(direct)});
    }
    Emit(LibraryWalkStep{false, QString(), QString(), std::move(loose)});
}

LibraryListed LibraryIndexReplay::FromIndex(const Velloran::IndexedComic& comic, bool ownFolder) {
    LibraryListed listed{Decoded(FileName(comic.path)), comic.kind, false};
    if (ownFolder)
        listed.folder = Decoded(comic.folder);
    listed.fromIndex = true;
    listed.rememberedPage = comic.rememberedPage;
    listed.pages = comic.pages;
    if (!comic.shown.empty() && !comic.searched.empty()) {
        // Worked out at an earlier start: nothing to clean or fold again.
        listed.shown = FromUtf8(comic.shown);
        listed.searched = FromUtf8(comic.searched);
    } else {
        listed.about = LibraryCheck::About(comic);
        listed.indexPath = comic.path;
        listed.modified = comic.modified;
        listed.infoModified = comic.infoModified;
    }
    return listed;
}

void LibraryIndexReplay::Emit(LibraryWalkStep step) {
    _steps.push_back(std::move(step));
    if (_steps.size() >= StepsPerHandOver)
        LibraryScanBuilder::Hand(_scan, std::exchange(_steps, {}), false);
}
