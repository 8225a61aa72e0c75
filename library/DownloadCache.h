#pragma once

#include "CatalogFeed.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace Velloran {

// The folder comics from catalogs are downloaded into. A download is written under a
// temporary name and enters the cache only whole and of the announced kind; the cache
// keeps within its size by removing the files used longest ago.
class DownloadCache {
public:
    DownloadCache(std::string folder, std::uintmax_t limitBytes);

    const std::string& Folder() const { return _folder; }

    // A name that is the same for the same address and can hold nothing that leaves
    // the folder: a digest of the whole address, the readable part of its last
    // segment and the extension of the kind.
    static std::string FileName(const std::string& address, ComicMediaKind kind);
    // A file name made from a title: separators, control characters and leading dots
    // removed; "comic" when nothing is left.
    static std::string SafeName(const std::string& text);

    std::string PathFor(const std::string& address, ComicMediaKind kind) const;
    // A fresh name beside `finalPath` for the bytes while they arrive.
    static std::string TemporaryPathFor(const std::string& finalPath);

    // Checks that the finished temporary file holds the announced kind (any comic
    // archive for an archive kind, a PDF for a PDF), renames it to `finalPath` and
    // trims the cache. Otherwise removes it and returns false with `error` set.
    bool Commit(const std::string& temporary, const std::string& finalPath, ComicMediaKind kind,
                std::string& error) const;
    // Marks a cached comic as just used, so trimming keeps it longest.
    static void Touch(const std::string& path);
    // Removes complete files, least recently used first, until the cache holds at
    // most the limit; `keep` stays whatever its size.
    void Trim(const std::string& keep = {}) const;
    // Partial downloads whose writer ended before they did. Those of running processes
    // (this one included: another client may share the folder) are left to finish.
    void RemovePartials() const;
    // Whether a partial of this name, last written at `modified`, has no writer left.
    static bool IsAbandoned(const std::string& partialName, std::time_t modified, std::time_t now);

    // Copies a comic into a library folder as `name`, or "name (2)" and so on when
    // that exists: an existing file is never replaced. Returns the path written, or
    // empty with `error` set and nothing left behind.
    static std::string SaveInto(const std::string& source, const std::string& folder, const std::string& name,
                                std::string& error);

    static constexpr const char* PartialSuffix = ".part";

private:
    std::string _folder;
    std::uintmax_t _limitBytes;
};

} // namespace Velloran
