#pragma once

#include "CatalogFeed.h"
#include "document/ComicDocument.h"

#include <QByteArray>
#include <QString>

#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>

class CatalogClient;
struct CatalogClientLink;

// The pages of a comic a catalog streams one at a time, as a document's remote pages:
// the page loader's workers ask for page N at the width it is shown at (the loader's
// read-ahead asks for the next ones), and the page is fetched through the catalog
// client, so reading starts before any download would have ended. A page asked for by
// two workers at once is fetched once; the last pages fetched are kept.
class StreamedPageSource : public ComicDocument::RemotePages {
public:
    StreamedPageSource(const CatalogClient& client, const Velloran::CatalogPageStream& stream);

    int PageCount() const override { return _stream.pageCount; }
    void Read(int page, int width, Velloran::VByteArray& out) override;

    // Widths are asked in steps, so a small change of the window reuses the pages held.
    static int WidthStep(int width);
    // Asked for when the whole page is wanted.
    static constexpr int FullWidth = 4096;
    static constexpr std::size_t HeldPages = 12;

private:
    struct Fetched {
        QByteArray body;
        QString message;
    };
    struct Held {
        int page = 0;
        int width = 0;
        std::shared_future<Fetched> result;
    };

    std::shared_future<Fetched> Fetch(int page, int width);

    std::shared_ptr<CatalogClientLink> _client;
    Velloran::CatalogPageStream _stream;
    int _waitMilliseconds;
    std::mutex _lock;
    std::list<Held> _held; // most recent first, fetched or arriving
};
