#pragma once

#include "ComicInfo.h"
#include "PageOrder.h"
#include "VByteArray.h"

#include <QImage>
#include <QSize>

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
    // Pages that live elsewhere than in a file here, such as a catalog streaming them
    // one at a time. Read runs on the page loader's workers and may wait for them.
    class RemotePages {
    public:
        virtual ~RemotePages() = default;
        virtual int PageCount() const = 0;
        // The bytes of page `page` at least `width` pixels wide where the source has
        // that choice (0: the widest). Throws std::exception when it cannot.
        virtual void Read(int page, int width, Velloran::VByteArray& out) = 0;
    };

    // Opens and lists the comic in `order` and reads its ComicInfo.xml. Throws what the
    // readers throw; EncryptedComicException while a password is missing.
    static std::shared_ptr<ComicDocument> Open(const std::string& path, Velloran::PageOrder order);
    // A comic read from `pages`, known by `address` (which is no file).
    static std::shared_ptr<ComicDocument> Open(const std::string& address, std::shared_ptr<RemotePages> pages,
                                               Velloran::ComicInfo info = {});
    ~ComicDocument();
    ComicDocument(const ComicDocument&) = delete;
    ComicDocument& operator=(const ComicDocument&) = delete;

    const std::string& Path() const { return _path; }
    int PageCount() const { return static_cast<int>(_names.size()); }
    const std::vector<std::string>& PageNames() const { return _names; }
    std::string PageName(int page) const;
    const Velloran::ComicInfo& Info() const { return _info; }

    // Whether the pages come from RemotePages, with no file to check.
    bool IsRemote() const { return _remote != nullptr; }

    // Bytes of page `page` (from 0); `width` is the width it is shown at, which remote
    // pages are fetched at. Throws what the reader throws.
    void ReadPage(int page, Velloran::VByteArray& out, int width = 0) const;
    // At most the first `limit` bytes of page `page`, enough for its picture's header,
    // where the archive can stop part way; otherwise the whole page. Throws like ReadPage.
    void ReadPageHead(int page, long limit, Velloran::VByteArray& out) const;
    // Comics whose pages are drawn, not stored (PDF): page `page` drawn straight into
    // `box` (empty: the reading size) in a drawing format, and in `fullSize` the size
    // ReadPage's picture has. False for comics of stored pictures, which ReadPage reads.
    // Throws what the reader throws.
    bool RenderPage(int page, const QSize& box, QImage& image, QSize& fullSize) const;

private:
    struct FileDisposer {
        void operator()(Velloran::ComicFile* file) const;
    };

    ComicDocument() = default;
    void ReadInformation();

    std::string _path;
    std::unique_ptr<Velloran::ComicFile, FileDisposer> _file;
    std::shared_ptr<RemotePages> _remote;
    std::vector<std::string> _names;
    Velloran::ComicInfo _info;
    mutable std::mutex _archiveLock;
};
