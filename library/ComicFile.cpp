/*
 * Turns a path into a comic whose pages are read by number, whatever the archive format.
 * CreateComicFile checks the extension, lets the content choose the reader class and hands over
 * the password. Initialize then lists the entries and sorts them into pages, other files and the
 * comic information entry. Page reads map the number to a position in that listing and call a
 * virtual read that formats can override. There are no pages before Initialize; OpenComicFile does
 * both steps.
 */
#include "ComicFile.h"

#include "ArchiveComicFile.h"
#include "ArchiveSignature.h"
#include "ArgumentException.h"
#include "CbrComicFile.h"
#include "CbzComicFile.h"
#include "ComicPasswords.h"
#include "ComicUtilities.h"
#include "FileException.h"
#include "FileFormatException.h"
#include "NaturalOrder.h"
#include "VUtilities.h"

#include <algorithm>
#include <deque>
#include <locale>
#include <map>
#include <mutex>

namespace Velloran {

namespace {

std::string Trimmed(const std::string& text) {
    // A default-constructed locale is a copy of the global one, so that decides what counts as
    // white space.
    const std::locale locale;
    std::string::size_type first = 0;
    std::string::size_type last = text.size();
    while (first < last && std::isspace(text[first], locale))
        ++first;
    while (last > first && std::isspace(text[last - 1], locale))
        --last;
    return text.substr(first, last - first);
}

// Held around every use of PdfMaker. Both are function-local statics, made on first use, so a
// maker can be registered even while other static objects are being built.
std::mutex& MakersGuard() {
    static std::mutex mutex;
    return mutex;
}

ComicFile::Maker& PdfMaker() {
    static ComicFile::Maker maker = nullptr;
    return maker;
}

} // namespace

ComicFile::ComicFile(const std::string& path) : _path(path) {}

ComicFile::~ComicFile() = default;

int ComicFile::ClassifyFileExtension(const char* extension) {
    const std::string lowered = VUtilities::Lowered(extension ? extension : "");
    if (lowered == "cbz" || lowered == "zip")
        return ComicFileTypeZip;
    if (lowered == "cbr" || lowered == "rar")
        return ComicFileTypeRar;
    if (lowered == "cb7" || lowered == "7z")
        return ComicFileTypeSevenZip;
    if (lowered == "cbt" || lowered == "tar")
        return ComicFileTypeTar;
    if (lowered == "pdf")
        return ComicFileTypePdf;
    return ComicFileTypeUnknown;
}

// Content goes before the name: a RAR archive named x.cbz gets the RAR reader. The extension
// decides only when no signature is recognized.
int ComicFile::DetectFileType(const std::string& path) {
    switch (ArchiveSignature::Detect(path)) {
    case ArchiveSignature::Zip:
        return ComicFileTypeZip;
    case ArchiveSignature::Rar:
        return ComicFileTypeRar;
    case ArchiveSignature::SevenZip:
        return ComicFileTypeSevenZip;
    case ArchiveSignature::Tar:
        return ComicFileTypeTar;
    case ArchiveSignature::Pdf:
        return ComicFileTypePdf;
    case ArchiveSignature::Unknown:
        break;
    }
    return ClassifyFileExtension(ComicUtilities::GetFileExtension(path.c_str()).c_str());
}

void ComicFile::RegisterMaker(int kind, Maker maker) {
    if (kind != ComicFileTypePdf)
        throw ArgumentException("Only PDF comics are made outside the library.");
    std::lock_guard<std::mutex> lock(MakersGuard());
    // A later registration replaces the earlier one; registering null makes PDF files fail as
    // unrecognized.
    PdfMaker() = maker;
}

ComicFile* ComicFile::CreateComicFile(const char* path) {
    if (!path || *path == '\0')
        throw ArgumentException("The file path cannot be empty.");
    const std::string trimmed = Trimmed(path);
    // Only files named as comics are opened; among them the content picks the
    // reader, so an e-book or office file (ZIPs too) never becomes a comic.
    if (ClassifyFileExtension(ComicUtilities::GetFileExtension(trimmed.c_str()).c_str()) == ComicFileTypeUnknown)
        throw FileFormatException("The file extension was not recognized as a valid format.");
    const std::string password = ComicPasswords::Find(trimmed);
    ComicFile* comic = nullptr;
    switch (DetectFileType(trimmed)) {
    case ComicFileTypeZip:
        // minizip can neither decrypt nor seek past 4 GiB; libarchive reads those.
        if (password.empty() && !VZip::HasZip64Directory(trimmed))
            comic = new CbzComicFile(trimmed);
        else
            comic = new ArchiveComicFile(trimmed);
        break;
    case ComicFileTypeRar:
        comic = new CbrComicFile(trimmed);
        break;
    case ComicFileTypeSevenZip:
    case ComicFileTypeTar:
        comic = new ArchiveComicFile(trimmed);
        break;
    case ComicFileTypePdf: {
        Maker maker = nullptr;
        {
            // The maker is copied under the lock and called after its release, so making a comic
            // never blocks a registration.
            std::lock_guard<std::mutex> lock(MakersGuard());
            maker = PdfMaker();
        }
        if (maker)
            comic = maker(trimmed);
        break;
    }
    default:
        break;
    }
    // Also reached for a PDF when no maker is registered or the maker returns null.
    if (!comic)
        throw FileFormatException("The file extension was not recognized as a valid format.");
    // The password arrives after construction, so a reader's constructor cannot use it; it must be
    // set before the first listing, which may need it for encrypted headers.
    comic->SetPassword(password);
    return comic;
}

void ComicFile::DisposeComicFile(ComicFile* file) { delete file; }

std::unique_ptr<ComicFile> ComicFile::OpenComicFile(const char* path, PageOrder order) {
    // Owned before Initialize runs, so a listing that throws does not leak the comic.
    std::unique_ptr<ComicFile> comic(CreateComicFile(path));
    comic->Initialize(order);
    return comic;
}

void ComicFile::Initialize(PageOrder order) {
    // Emptied before listing: if ListEntries throws, the comic has no pages instead of those of an
    // earlier listing.
    _imageList.clear();
    _imageEntries.clear();
    _nonImageList.clear();
    _comicInformationEntry.clear();

    const std::vector<Entry> listed = ListEntries();
    const std::vector<std::string>& imageExtensions = PageExtensions();
    std::vector<std::string> images;
    std::vector<std::string> others;
    std::string information;
    // Listing positions per page name, in archive order, to find each page's own
    // entry again after sorting.
    std::map<std::string, std::deque<std::size_t>> positions;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const std::string& entry = listed[index].name;
        const std::string extension = ComicUtilities::GetFileExtension(entry.c_str());
        // Folders and junk fail both tests and end up among the others. The information entry is
        // found by a substring without regard to case, so it may lie in a subfolder; if several
        // match, the last one listed is kept.
        if (!listed[index].folder && !IsJunkEntry(entry) &&
            std::find(imageExtensions.begin(), imageExtensions.end(), extension) != imageExtensions.end()) {
            images.push_back(entry);
            positions[entry].push_back(index);
        } else if (!listed[index].folder && !IsJunkEntry(entry) &&
                   VUtilities::Lowered(entry).find("comicinfo.xml") != std::string::npos)
            information = entry;
        else
            others.push_back(entry);
    }
    // Byte order puts 10.jpg before 2.jpg, because '1' is less than '2'.
    if (order == PageOrderByName) {
        // std::string compares bytes as unsigned values.
        std::stable_sort(images.begin(), images.end());
        std::stable_sort(others.begin(), others.end());
    } else {
        std::stable_sort(images.begin(), images.end(), NaturalOrder::Less);
        std::stable_sort(others.begin(), others.end(), NaturalOrder::Less);
    }
    // The sort is stable, so equal names keep their archive order.
    std::vector<std::size_t> pageEntries;
    // Each repeat of a name takes the next position. With 1.jpg, 2.jpg, 1.jpg listed at 0, 1, 2,
    // the sorted pages are 1.jpg, 1.jpg, 2.jpg and their positions 0, 2, 1.
    for (const std::string& image : images) {
        std::deque<std::size_t>& left = positions[image];
        pageEntries.push_back(left.front());
        left.pop_front();
    }
    // Kept in listing order, unlike the sorted lists, because the positions in _imageEntries index
    // into it.
    _listedNames.clear();
    for (const Entry& entry : listed)
        _listedNames.push_back(entry.name);
    // Swaps do not throw, so the page names and their positions change together and stay equal in
    // length.
    _imageEntries.swap(pageEntries);
    _imageList.swap(images);
    _nonImageList.swap(others);
    _comicInformationEntry.swap(information);
}

const std::vector<std::string>& ComicFile::PageExtensions() {
    // Built once, on the first call, and shared by all comics from then on.
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> list = ComicUtilities::SupportedImageExtensions();
        for (const char* extra : {"webp", "avif", "jxl"})
            list.push_back(extra);
        return list;
    }();
    return extensions;
}

// Walks the path part by part. "__MACOSX/1.jpg" is junk by its folder and "ch1/._1.jpg" by its
// file name, while a plain file called "__MACOSX" is not. A name ending in a slash has an empty
// last part, which matches none of the file names.
bool ComicFile::IsJunkEntry(const std::string& name) {
    std::string::size_type start = 0;
    while (start <= name.size()) {
        std::string::size_type end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        const bool isFolder = end < name.size();
        if (isFolder && part == "__MACOSX")
            return true;
        if (!isFolder) {
            const std::string lowered = VUtilities::Lowered(part);
            return part.compare(0, 2, "._") == 0 || lowered == ".ds_store" || lowered == "thumbs.db" ||
                   lowered == "desktop.ini";
        }
        start = end + 1;
    }
    return false;
}

int ComicFile::NumberOfPages() const { return static_cast<int>(_imageList.size()); }

void ComicFile::GetTitleImage(VByteArray& out) const {
    // Checked here so that a comic without pages gives a FileException, not the ArgumentException
    // of GetPage.
    if (_imageList.empty())
        throw FileException("The file is not loaded or contains no images.");
    GetPage(0, out);
}

void ComicFile::GetPage(int page, VByteArray& out) const {
    if (page < 0 || static_cast<std::size_t>(page) >= _imageEntries.size())
        throw ArgumentException("The page does not exist.");
    // The page number counts sorted pages, the index counts listed entries: page 0 may be entry 5.
    // The name goes along so that a reader can tell when its listing no longer matches.
    const std::size_t index = _imageEntries[static_cast<std::size_t>(page)];
    ReadEntry(index, _listedNames[index], out);
}

void ComicFile::GetPageHead(int page, long limit, VByteArray& out) const {
    if (page < 0 || static_cast<std::size_t>(page) >= _imageEntries.size())
        throw ArgumentException("The page does not exist.");
    const std::size_t index = _imageEntries[static_cast<std::size_t>(page)];
    ReadEntryHead(index, _listedNames[index], limit, out);
}

// Fallback for formats that list names only: a trailing slash marks a folder.
std::vector<ComicFile::Entry> ComicFile::ListEntries() const {
    std::vector<Entry> entries;
    for (std::string& name : GetFileList()) {
        const bool folder = !name.empty() && name.back() == '/';
        entries.push_back({std::move(name), folder});
    }
    return entries;
}

// Fallback that drops the index, so pages sharing a name cannot be told apart; a format that can
// hold such pages overrides it.
void ComicFile::ReadEntry(std::size_t, const std::string& name, VByteArray& out) const { ReadFile(name.c_str(), out); }

void ComicFile::ReadEntryHead(std::size_t index, const std::string& name, long limit, VByteArray& out) const {
    ReadEntry(index, name, out);
    // The fallback reads the whole entry and then cuts it: 5000 bytes with a limit of 512 become
    // 512, a shorter entry stays whole, and a negative limit gives none.
    if (out.Size() > limit)
        out.Resize(std::max(0L, limit), 0);
}

bool ComicFile::GetComicInformation(VByteArray& out) {
    if (_comicInformationEntry.empty())
        return false;
    // Some readers, such as CbrComicFile, leave the output untouched when the entry is missing;
    // clearing it first makes that case return false instead of passing off old bytes.
    out.Clear();
    ReadFile(_comicInformationEntry.c_str(), out);
    return out.Size() > 0;
}

void ComicFile::GetFile(const char* name, VByteArray& out) const { ReadFile(name, out); }

std::string ComicFile::FilePath() const { return _path; }

// Position i here is page i for GetPage.
std::vector<std::string> ComicFile::ImageList() const { return _imageList; }

// Includes folders and junk entries, but not the comic information entry.
std::vector<std::string> ComicFile::NonImageList() const { return _nonImageList; }

} // namespace Velloran
