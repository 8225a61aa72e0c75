#include "libraries/LibraryIndexRows.h"

#include "LibraryIndex.h"

#include <algorithm>
#include <utility>

namespace {

// `folder` is `path` or lies below it.
bool Within(std::string_view folder, std::string_view path) {
    if (folder.substr(0, path.size()) != path)
        return false;
    return folder.size() == path.size() || path.back() == '/' || folder[path.size()] == '/';
}

QByteArrayView Bytes(std::string_view text) { return QByteArrayView(text.data(), qsizetype(text.size())); }

// The index keeps each comic's folder beside its path, so the name is what follows it.
std::string_view FileName(std::string_view path, std::string_view folder) {
    if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

LibraryIndexRows::LibraryIndexRows(std::shared_ptr<LibraryScanState> scan, const std::string& key,
                                   LibraryBatchWriter::Batches batches)
    : _writer(std::move(scan), batches), _path(key) {
    _open.push_back(Open{key.size(), 0});
}

LibraryIndexRows::~LibraryIndexRows() = default;

void LibraryIndexRows::Add(const Velloran::IndexedComicView& comic) {
    const std::string_view folder = comic.folder;
    if (folder != _path) {
        while (_open.size() > 1 && !Within(folder, _path))
            Leave();
        if (!Within(folder, _path))
            return; // not below the library: never shown
        // Folders are entered on the way down; each holds a comic, so none is empty.
        while (folder.size() != _path.size()) {
            const size_t from = _path.back() == '/' ? _path.size() : _path.size() + 1;
            Enter(folder.substr(0, std::min(folder.find('/', from), folder.size())));
        }
    }
    // Everything below the folder came before: its comic takes its place at once.
    _writer.AddComic(_open.back().node, comic, FileName(comic.path, folder));
}

void LibraryIndexRows::Enter(std::string_view path) {
    const std::int32_t node = _writer.AddFolder(_open.back().node, Bytes(path));
    _open.push_back(Open{path.size(), node});
    _path.assign(path);
}

void LibraryIndexRows::Leave() {
    _open.pop_back();
    _path.resize(_open.back().length);
}

void LibraryIndexRows::Finish() { _writer.Finish(); }
