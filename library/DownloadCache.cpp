/*
 * Stores downloaded comics in one folder under names derived from their addresses, and keeps that
 * folder near a size limit. A download is written to the path from TemporaryPathFor, then Commit
 * checks its content, renames it to its final name and trims the oldest files. Touch refreshes a
 * file's write time, which Trim reads as its time of last use. RemovePartials clears temporary
 * files whose writers are gone, and SaveInto copies a comic to another folder without replacing
 * anything there.
 */
#include "DownloadCache.h"

#include "ArchiveSignature.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace Velloran {

namespace fs = std::filesystem;

namespace {

// Gives 16 hex digits that depend on the text alone, so the same address leads to the same cached
// file in a later run. The multiplication wraps at 64 bits by design.
std::string Digest(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Cuts at the last dot only, so "a.b.cbz" gives "a.b"; a name whose only dot comes first, such as
// ".cbz", stays whole.
std::string Stem(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string KindName(ComicMediaKind kind) {
    std::string name = ComicMediaType::Extension(kind);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name.empty() ? "comic" : name + " comic";
}

const char* SignatureName(ArchiveSignature::Kind kind) {
    switch (kind) {
    case ArchiveSignature::Zip: return "a ZIP archive";
    case ArchiveSignature::Rar: return "a RAR archive";
    case ArchiveSignature::SevenZip: return "a 7z archive";
    case ArchiveSignature::Tar: return "a tar archive";
    case ArchiveSignature::Pdf: return "a PDF";
    case ArchiveSignature::Unknown: break;
    }
    return "something that is not a comic";
}

} // namespace

DownloadCache::DownloadCache(std::string folder, std::uintmax_t limitBytes)
    : _folder(std::move(folder)), _limitBytes(limitBytes) {}

// Makes one path component out of any text: "../a/b. " first becomes ".._a_b. ", then loses its
// leading dots and underscore and its trailing blank and dot, leaving "a_b". Text with nothing
// left gives "comic".
std::string DownloadCache::SafeName(const std::string& text) {
    std::string name;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            name += '_';
        else
            name += c;
    }
    const auto first = name.find_first_not_of(" ._");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    // The limit counts bytes, not characters. When the cut name ends in a multi-byte character,
    // that character is dropped even if it was complete.
    if (name.size() > 120) {
        name.resize(120);
        // Do not end inside a UTF-8 sequence.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80))
            name.pop_back();
    }
    return name.empty() ? "comic" : name;
}

// The digest covers the whole address, so addresses that differ only in their query get separate
// files; the readable part is just for people. For a last segment "My%20Comic.cbz" that part is
// "My_20Comic", as a run of other characters shrinks to one underscore.
std::string DownloadCache::FileName(const std::string& address, ComicMediaKind kind) {
    std::string path = address.substr(0, address.find_first_of("?#"));
    const auto slash = path.rfind('/');
    std::string segment = Stem(slash == std::string::npos ? path : path.substr(slash + 1));
    std::string readable;
    for (const char c : segment) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_')
            readable += c;
        else if (!readable.empty() && readable.back() != '_')
            readable += '_';
    }
    readable = readable.substr(0, 60);
    const std::string extension = ComicMediaType::Extension(kind);
    return Digest(address) + (readable.empty() ? "" : "-" + readable) + (extension.empty() ? "" : "." + extension);
}

std::string DownloadCache::PathFor(const std::string& address, ComicMediaKind kind) const {
    return (fs::path(_folder) / FileName(address, kind)).string();
}

// Appending to the final path keeps both in one folder, so Commit can rename within one file
// system. Process number and counter keep concurrent writers apart, and IsAbandoned parses this
// very form.
std::string DownloadCache::TemporaryPathFor(const std::string& finalPath) {
    static std::atomic<unsigned> counter{0};
    return finalPath + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + PartialSuffix;
}

bool DownloadCache::Commit(const std::string& temporary, const std::string& finalPath, ComicMediaKind kind,
                           std::string& error) const {
    error.clear();
    std::error_code ignored;
    // A file gone is no fault of the server: something removed it while it arrived.
    if (!fs::is_regular_file(temporary, ignored)) {
        error = "The download was removed from " + _folder + " while it arrived.";
        return false;
    }
    const ArchiveSignature::Kind found = ArchiveSignature::Detect(temporary);
    const bool pdfWanted = kind == ComicMediaKind::Pdf;
    // Only PDF against archive has to agree: a RAR sent as a CBZ passes, while a PDF sent as a
    // CBZ, or content of no known signature, is refused.
    const bool matches = found != ArchiveSignature::Unknown && (found == ArchiveSignature::Pdf) == pdfWanted;
    if (!matches) {
        error = "The server announced a " + KindName(kind) + " but sent " + SignatureName(found) + ".";
        fs::remove(temporary, ignored);
        return false;
    }
    std::error_code failure;
    // On POSIX the rename replaces an earlier file of that name in one step, so readers see either
    // the old comic or the whole new one.
    fs::rename(temporary, finalPath, failure);
    if (failure) {
        error = "The download could not be stored in " + _folder + ": " + failure.message() + ".";
        fs::remove(temporary, ignored);
        return false;
    }
    Trim(finalPath);
    return true;
}

// A failure is ignored; the file then merely looks older to Trim.
void DownloadCache::Touch(const std::string& path) {
    std::error_code ignored;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ignored);
}

// Removes the files with the oldest write times until the total fits: with a limit of 100 and
// sizes 40, 50 and 30, oldest first, only the first goes, leaving 80.
void DownloadCache::Trim(const std::string& keep) const {
    struct Cached {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Cached> files;
    std::uintmax_t total = 0;
    std::error_code failure;
    for (fs::directory_iterator it(_folder, failure), end; !failure && it != end; it.increment(failure)) {
        std::error_code entryFailure;
        // Temporary files are neither counted nor removed, as another download may still be
        // writing them.
        if (!it->is_regular_file(entryFailure) || EndsWith(it->path().filename().string(), PartialSuffix))
            continue;
        const auto size = it->file_size(entryFailure);
        const auto used = it->last_write_time(entryFailure);
        if (entryFailure)
            continue;
        files.push_back({it->path(), used, size});
        total += size;
    }
    std::sort(files.begin(), files.end(), [](const Cached& a, const Cached& b) { return a.used < b.used; });
    for (const Cached& file : files) {
        if (total <= _limitBytes)
            break;
        // The file just committed stays even if it exceeds the limit by itself, though its size
        // still counts in the total.
        if (!keep.empty() && fs::equivalent(file.path, keep, failure))
            continue;
        if (fs::remove(file.path, failure))
            total -= file.size;
    }
}

// For "x.cbz.4321-7.part" the last dash and the dot before it enclose 4321, the writer. A name
// with the suffix but no such number counts as abandoned.
bool DownloadCache::IsAbandoned(const std::string& partialName, std::time_t modified, std::time_t now) {
    // "<final>.<pid>-<n>.part": the writer's process number tells whether it still runs.
    if (!EndsWith(partialName, PartialSuffix))
        return false;
    const std::string stem = partialName.substr(0, partialName.size() - std::string(PartialSuffix).size());
    const auto dash = stem.rfind('-');
    const auto dot = dash == std::string::npos ? std::string::npos : stem.rfind('.', dash);
    if (dot == std::string::npos)
        return true;
    const std::string number = stem.substr(dot + 1, dash - dot - 1);
    char* end = nullptr;
    const long writer = std::strtol(number.c_str(), &end, 10);
    // Zero and negative numbers must stop here, because kill would take them as process groups.
    if (number.empty() || *end != '\0' || writer <= 0)
        return true;
    // A day-old partial belongs to a process number used again since.
    if (now - modified > 24 * 3600)
        return true;
    // Other clients of this process, and other windows, may be writing theirs now.
    if (writer == static_cast<long>(::getpid()))
        return false;
    // Signal 0 sends nothing and only probes. Just ESRCH proves the process gone; EPERM means it
    // runs under another user, so its file is kept.
    return ::kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH;
}

// Collects the paths first and deletes afterwards, so the folder does not change under the
// iterator.
void DownloadCache::RemovePartials() const {
    std::error_code failure;
    std::vector<fs::path> partials;
    const std::time_t now = std::time(nullptr);
    for (fs::directory_iterator it(_folder, failure), end; !failure && it != end; it.increment(failure)) {
        std::error_code entryFailure;
        const auto modified = it->last_write_time(entryFailure);
        if (entryFailure)
            continue;
        // The file clock may count from another epoch than time_t, so only the age is carried over
        // and subtracted from now.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - modified);
        if (IsAbandoned(it->path().filename().string(), now - static_cast<std::time_t>(age.count()), now))
            partials.push_back(it->path());
    }
    for (const fs::path& partial : partials)
        fs::remove(partial, failure);
}

// Returns the path finally used, or an empty string with `error` set. The copy is completed under
// a temporary name first, so a half-written comic never appears under its real name.
std::string DownloadCache::SaveInto(const std::string& source, const std::string& folder, const std::string& name,
                                    std::string& error) {
    error.clear();
    const std::string safe = SafeName(name);
    const std::string stem = Stem(safe);
    const std::string extension = safe.size() > stem.size() ? safe.substr(stem.size()) : std::string();
    // Placed in the target folder because a hard link cannot cross file systems.
    const std::string temporary = TemporaryPathFor((fs::path(folder) / safe).string());
    std::error_code failure;
    fs::copy_file(source, temporary, fs::copy_options::none, failure);
    if (failure) {
        // The message is built before the removal, which overwrites `failure`.
        error = "The comic could not be copied into " + folder + ": " + failure.message() + ".";
        fs::remove(temporary, failure);
        return {};
    }
    // A hard link fails when the name is taken, so no file of the library is ever
    // replaced, not even by one appearing meanwhile.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // A taken "a.cbz" leads to "a (2).cbz", then "a (3).cbz", up to 999.
        const std::string candidate =
            (fs::path(folder) / (attempt == 1 ? safe : stem + " (" + std::to_string(attempt) + ")" + extension)).string();
        std::error_code linkFailure;
        fs::create_hard_link(temporary, candidate, linkFailure);
        if (!linkFailure) {
            // Drops only the temporary name; the content lives on under the new link.
            fs::remove(temporary, failure);
            return candidate;
        }
        if (linkFailure != std::errc::file_exists) {
            error = "The comic could not be saved into " + folder + ": " + linkFailure.message() + ".";
            break;
        }
    }
    // Still empty only when every attempt met a taken name; other link errors set their own text
    // before leaving the loop.
    if (error.empty())
        error = "The comic could not be saved into " + folder + ": too many files of that name.";
    fs::remove(temporary, failure);
    return {};
}

} // namespace Velloran
