/*
 * Opens a comic from a file, through a ComicFile reader, or over remote pages, then serves pages
 * by their index in the listing. Both factories fill the object completely before handing it out,
 * so nothing is locked while opening. Later reads of the archive hold _archiveLock, while remote
 * reads go straight to _remote.
 */
#include "document/ComicDocument.h"

#include "ComicFile.h"
#include "EncryptedComicException.h"
#include "formats/PdfComicFile.h"
#include "VException.h"

#include <QDebug>
#include <QString>

void ComicDocument::FileDisposer::operator()(Velloran::ComicFile* file) const {
    Velloran::ComicFile::DisposeComicFile(file);
}

ComicDocument::~ComicDocument() = default;

std::shared_ptr<ComicDocument> ComicDocument::Open(const std::string& path, Velloran::PageOrder order) {
    using Velloran::ComicFile;
    // The constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<ComicDocument> document(new ComicDocument());
    document->_file.reset(ComicFile::CreateComicFile(path.c_str()));
    document->_file->Initialize(order);
    document->_path = document->_file->FilePath();
    document->_names = document->_file->ImageList();
    // Entries, not headers, may be what is locked: one page read tells, unless the
    // listing already says no entry is.
    Velloran::VByteArray bytes;
    if (document->_file->NumberOfPages() > 0 && document->_file->MayHoldLockedEntries()) {
        try {
            document->_file->GetTitleImage(bytes);
        } catch (const Velloran::EncryptedComicException&) {
            // Caught ahead of the broader handler so a missing password fails the opening instead
            // of passing for a damaged page.
            throw;
        } catch (const Velloran::VException&) {
            // A damaged page is the page view's to show.
        }
    }
    document->ReadInformation();
    return document;
}

std::shared_ptr<ComicDocument> ComicDocument::Open(const std::string& address, std::shared_ptr<RemotePages> pages,
                                                   Velloran::ComicInfo info) {
    std::shared_ptr<ComicDocument> document(new ComicDocument());
    document->_path = address;
    document->_info = std::move(info);
    // Asked once: from here on PageCount() answers from the names, which count from 1 while pages
    // count from 0, so page 0 is named "1".
    const int count = pages->PageCount();
    for (int page = 1; page <= count; ++page)
        document->_names.push_back(std::to_string(page));
    document->_remote = std::move(pages);
    return document;
}

void ComicDocument::ReadInformation() {
    const QString shownPath = QString::fromUtf8(_path.c_str());
    Velloran::VByteArray bytes;
    try {
        if (_file->GetComicInformation(bytes) &&
            !Velloran::ComicInfo::Parse(std::string(bytes.ConstData(), bytes.Size()), _info))
            qWarning() << "Ignoring the malformed ComicInfo.xml of" << shownPath;
    } catch (const Velloran::EncryptedComicException&) {
        throw;
    } catch (const Velloran::VException& unreadable) {
        qWarning() << "Ignoring the unreadable ComicInfo.xml of" << shownPath << ":" << unreadable.what();
    }
}

std::string ComicDocument::PageName(int page) const {
    return page >= 0 && page < PageCount() ? _names[static_cast<std::size_t>(page)] : std::string();
}

void ComicDocument::ReadPageHead(int page, long limit, Velloran::VByteArray& out) const {
    // The limit has no effect here: the remote page is fetched whole, and width 0 asks for the
    // widest.
    if (_remote) {
        _remote->Read(page, 0, out);
        return;
    }
    std::lock_guard<std::mutex> lock(_archiveLock);
    _file->GetPageHead(page, limit, out);
}

bool ComicDocument::RenderPage(int page, const QSize& box, QImage& image, QSize& fullSize) const {
    // A remote comic has a null _file, so the cast gives null and the answer is false, as for
    // stored pictures.
    const auto* drawn = dynamic_cast<const PdfComicFile*>(_file.get());
    if (!drawn || page < 0 || page >= PageCount())
        return false;
    std::lock_guard<std::mutex> lock(_archiveLock);
    image = drawn->RenderForReading(_names[page].c_str(), box, fullSize);
    if (!image.isNull())
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    // True says the comic is drawn, not that this page was: the image is still null when
    // RenderForReading finds no such page, so callers must check it.
    return true;
}

void ComicDocument::ReadPage(int page, Velloran::VByteArray& out, int width) const {
    // Remote pages are fetched side by side; only an archive needs its reads in turn.
    if (_remote) {
        _remote->Read(page, width, out);
        return;
    }
    std::lock_guard<std::mutex> lock(_archiveLock);
    _file->GetPage(page, out);
}
