#pragma once

#include "ComicInfo.h"
#include "PageOrder.h"
#include "VByteArray.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velloran {
class ComicFile;
}

// One open comic: listed once, its ComicInfo read, its pages read by their place in the
// listing (two entries of the same name stay two pages). Opened on a worker by whoever
// opens the comic and shared by every read of its tab. Reads may come from several
// workers at once; they take turns on the archive, whose readers keep one position.
class ComicDocument {
public:
    // Opens and lists the comic in `order` and reads its ComicInfo.xml. Throws what the
    // readers throw; EncryptedComicException while a password is missing.
    static std::shared_ptr<ComicDocument> Open(const std::string& path, Velloran::PageOrder order);
    ~ComicDocument();
    ComicDocument(const ComicDocument&) = delete;
    ComicDocument& operator=(const ComicDocument&) = delete;

    const std::string& Path() const { return _path; }
    int PageCount() const { return static_cast<int>(_names.size()); }
    const std::vector<std::string>& PageNames() const { return _names; }
    std::string PageName(int page) const;
    const Velloran::ComicInfo& Info() const { return _info; }

    // Bytes of page `page` (from 0). Throws what the reader throws.
    void ReadPage(int page, Velloran::VByteArray& out) const;

private:
    struct FileDisposer {
        void operator()(Velloran::ComicFile* file) const;
    };

    ComicDocument() = default;
    void ReadInformation();

    std::string _path;
    std::unique_ptr<Velloran::ComicFile, FileDisposer> _file;
    std::vector<std::string> _names;
    Velloran::ComicInfo _info;
    mutable std::mutex _archiveLock;
};
