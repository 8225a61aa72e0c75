#pragma once

#include <string>
#include <vector>

namespace Velloran {

// What a comic file is, by the media type a catalog announces for it.
enum class ComicMediaKind { Unknown, Cbz, Cbr, Cb7, Cbt, Pdf };

struct CatalogAcquisition {
    std::string href; // absolute
    std::string type;
    ComicMediaKind kind = ComicMediaKind::Unknown;
};

// Pages fetched one at a time at a chosen width instead of downloading the comic.
struct CatalogPageStream {
    std::string hrefTemplate; // absolute, with {pageNumber} and {maxWidth}
    std::string type;
    int pageCount = 0;
    int lastRead = -1;

    bool Available() const { return !hrefTemplate.empty() && pageCount > 0; }
    // Address of the zero-based page at most maxWidth pixels wide.
    std::string PageAddress(int page, int maxWidth) const;
};

struct CatalogEntry {
    enum class Kind { Navigation, Publication };
    Kind kind = Kind::Navigation;
    std::string id;
    std::string title;
    std::string author;
    std::string series;
    std::string seriesPosition;
    std::string summary;
    std::string navigationHref; // the feed a navigation entry leads to
    std::string coverHref;
    std::string thumbnailHref;
    std::vector<CatalogAcquisition> acquisitions;
    CatalogPageStream stream;

    // The acquisition the reader can open, in order cbz, cbr, cb7, cbt, pdf; null if none.
    const CatalogAcquisition* ReadableAcquisition() const;
};

struct CatalogFacet {
    std::string group;
    std::string title;
    std::string href;
    bool active = false;
    int count = -1; // -1 when the feed does not say
};

struct CatalogFeed {
    std::string address; // where the feed was fetched from; links are resolved against it
    std::string title;
    std::vector<CatalogEntry> entries;
    std::vector<CatalogFacet> facets;
    std::string nextHref;
    std::string searchDescriptionHref; // an OpenSearch description to fetch first
    std::string searchTemplate;        // a template to fill in directly
    // One message for the user when the feed was damaged or entries were left out;
    // empty when everything in it could be shown.
    std::string error;

    // Parses Atom (OPDS 1.2) or JSON (OPDS 2.0) by the media type, else by the first
    // character of the body.
    static CatalogFeed Parse(const std::string& body, const std::string& mediaType, const std::string& address);
};

class ComicMediaType {
public:
    ComicMediaType() = delete;

    // The kind announced by a media type (parameters and case ignored).
    static ComicMediaKind KindOf(const std::string& mediaType);
    // The kind a file name's extension names ("x.cbz", "x.zip", ...).
    static ComicMediaKind KindOfName(const std::string& fileName);
    // "cbz", "cbr", ... ; empty for Unknown.
    static std::string Extension(ComicMediaKind kind);
    // Whether a response of `received` type may be the comic announced as `kind`:
    // its own types and the generic binary ones, never a page of text or a feed.
    static bool MayBe(ComicMediaKind kind, const std::string& received);
    // The type without parameters, lower case.
    static std::string Essence(const std::string& mediaType);
};

} // namespace Velloran
