/*
 * Reads zip comics by listing the directory, then fetching entries by their stored offsets through
 * one shared handle. GetFileList and ListEntries list afresh on every call, while ReadFile and
 * MayHoldLockedEntries list only when nothing has been listed yet. ReadEntry and ReadEntryHead
 * never list, so they need an earlier listing. The lock is taken in these methods, not in
 * ListLocked or ReadLocked, because the mutex is not recursive.
 */
#include "CbzComicFile.h"

#include "FileFormatMinizipException.h"

#include <algorithm>

namespace Velloran {

CbzComicFile::CbzComicFile(const std::string& path) : ComicFile(path) {}

CbzComicFile::~CbzComicFile() { VZip::CloseFile(_handle); }

void CbzComicFile::ListLocked() const {
    std::vector<VZip::Entry> entries;
    // Filled into a local vector, so if listing throws, the earlier entries and handle stay
    // together.
    VZip(FilePath().c_str()).FileEntries(entries);
    // A new listing may come from a replaced file: read it through a new handle.
    VZip::CloseFile(_handle);
    // A null handle makes the next read open the file again.
    _handle = nullptr;
    _entries.swap(entries);
    _listed = true;
}

void CbzComicFile::ReadLocked(const VZip::Entry& entry, VByteArray& out) const {
    if (!_handle)
        _handle = VZip(FilePath().c_str()).OpenFile();
    VZip::ReadEntryAt(_handle, entry.offset, out);
}

std::vector<std::string> CbzComicFile::GetFileList() const {
    std::lock_guard<std::mutex> guard(_lock);
    ListLocked();
    std::vector<std::string> names;
    names.reserve(_entries.size());
    for (const VZip::Entry& entry : _entries)
        names.push_back(entry.name);
    return names;
}

std::vector<ComicFile::Entry> CbzComicFile::ListEntries() const {
    std::lock_guard<std::mutex> guard(_lock);
    ListLocked();
    std::vector<Entry> entries;
    entries.reserve(_entries.size());
    for (const VZip::Entry& entry : _entries)
        entries.push_back({entry.name, !entry.name.empty() && entry.name.back() == '/'});
    return entries;
}

bool CbzComicFile::MayHoldLockedEntries() const {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_listed)
        ListLocked();
    return std::any_of(_entries.begin(), _entries.end(), [](const VZip::Entry& entry) { return entry.encrypted; });
}

void CbzComicFile::ReadFile(const char* name, VByteArray& out) const {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_listed)
        ListLocked();
    const std::string wanted(name ? name : "");
    // Among entries of the same name the first is read; the later ones can be reached by index
    // through ReadEntry.
    for (const VZip::Entry& entry : _entries) {
        if (entry.name == wanted) {
            ReadLocked(entry, out);
            return;
        }
    }
    throw FileFormatMinizipException("The file could not be read.", 0);
}

void CbzComicFile::ReadEntry(std::size_t index, const std::string& name, VByteArray& out) const {
    std::lock_guard<std::mutex> guard(_lock);
    // Both index and name must match, since a newer listing may have moved the entries; a mismatch
    // throws instead of returning another entry's bytes.
    if (index < _entries.size() && _entries[index].name == name) {
        ReadLocked(_entries[index], out);
        return;
    }
    throw FileFormatMinizipException("The file could not be read.", 0);
}

void CbzComicFile::ReadEntryHead(std::size_t index, const std::string& name, long limit, VByteArray& out) const {
    std::lock_guard<std::mutex> guard(_lock);
    if (index < _entries.size() && _entries[index].name == name) {
        if (!_handle)
            _handle = VZip(FilePath().c_str()).OpenFile();
        VZip::ReadEntryHeadAt(_handle, _entries[index].offset, limit, out);
        return;
    }
    throw FileFormatMinizipException("The file could not be read.", 0);
}

} // namespace Velloran
