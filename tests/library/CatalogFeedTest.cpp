/*
 * Feeds Atom and JSON catalogs, sound and damaged, to one parser and checks the entries, links and
 * facets it gives back. Links are expected as full addresses, resolved against the address passed
 * to Parse. Damage does not throw: whatever could be read is kept and a single message in error
 * tells the rest. The last test covers the media kinds on which the choice of a readable download
 * rests.
 */
#include "CatalogFeed.h"

#include <gtest/gtest.h>

using Velloran::CatalogEntry;
using Velloran::CatalogFeed;
using Velloran::ComicMediaKind;
using Velloran::ComicMediaType;

namespace {

// The path and the query both matter: comics?page=2 replaces the last segment and the query, while
// ?sort=new replaces only the query.
const char* const address = "http://127.0.0.1:9000/opds/comics?page=1";

// The feed element is left open on purpose. AtomFeed closes it, and the damage cases append to it
// directly to get a feed that breaks off.
const std::string atomHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:opds=\"http://opds-spec.org/2010/catalog\""
    " xmlns:pse=\"http://vaemendis.net/opds-pse/ns\" xmlns:thr=\"http://purl.org/syndication/thread/1.0\">"
    "<id>root</id><title>Comics</title>";

// The downloads are ordered so that the readable comic comes last, behind an EPUB and a PDF. Its
// ../get/1.cbz climbs out of /opds/ and ends as /get/1.cbz, and the &amp; in the stream link must
// come out as a plain ampersand.
const std::string atomAcquisitionEntry =
    "<entry><title>Saga 1</title><id>urn:saga1</id>"
    "<author><name>Brian</name></author><author><name>Fiona</name></author>"
    "<summary>The first.</summary>"
    "<link rel=\"http://opds-spec.org/image\" href=\"/covers/1.jpg\" type=\"image/jpeg\"/>"
    "<link rel=\"http://opds-spec.org/image/thumbnail\" href=\"/thumbs/1.jpg\" type=\"image/jpeg\"/>"
    "<link rel=\"http://opds-spec.org/acquisition\" href=\"/get/1.epub\" type=\"application/epub+zip\"/>"
    "<link rel=\"http://opds-spec.org/acquisition/open-access\" href=\"/get/1.pdf\" type=\"application/pdf\"/>"
    "<link rel=\"http://opds-spec.org/acquisition\" href=\"../get/1.cbz\" type=\"application/vnd.comicbook+zip\"/>"
    "<link rel=\"http://vaemendis.net/opds-pse/stream\" type=\"image/jpeg\""
    " href=\"/stream/1?page={pageNumber}&amp;width={maxWidth}\" pse:count=\"120\" pse:lastRead=\"7\"/>"
    "</entry>";

std::string AtomFeed(const std::string& body) { return atomHead + body + "</feed>"; }

} // namespace

TEST(CatalogFeed, AtomFeedsGiveEntriesLinksAndFacets) {
    const std::string xml = AtomFeed(
        "<link rel=\"next\" href=\"comics?page=2\" type=\"application/atom+xml;profile=opds-catalog\"/>"
        "<link rel=\"search\" href=\"/opds/search.xml\" type=\"application/opensearchdescription+xml\"/>"
        "<link rel=\"http://opds-spec.org/facet\" href=\"?sort=new\" title=\"Newest\" opds:facetGroup=\"Sort\""
        " opds:activeFacet=\"true\" thr:count=\"42\"/>"
        "<link rel=\"http://opds-spec.org/facet\" href=\"?sort=title\" title=\"Title\" opds:facetGroup=\"Sort\"/>"
        "<entry><title>By series</title><id>s</id>"
        "<link rel=\"subsection\" href=\"series/\" type=\"application/atom+xml;profile=opds-catalog;kind=navigation\"/>"
        "</entry>" +
        atomAcquisitionEntry);
    const CatalogFeed feed = CatalogFeed::Parse(xml, "application/atom+xml;profile=opds-catalog", address);
    EXPECT_EQ(feed.error, "");
    EXPECT_EQ(feed.title, "Comics");
    EXPECT_EQ(feed.nextHref, "http://127.0.0.1:9000/opds/comics?page=2");
    EXPECT_EQ(feed.searchDescriptionHref, "http://127.0.0.1:9000/opds/search.xml");
    ASSERT_EQ(feed.facets.size(), 2u);
    EXPECT_EQ(feed.facets[0].group, "Sort");
    EXPECT_EQ(feed.facets[0].href, "http://127.0.0.1:9000/opds/comics?sort=new");
    EXPECT_TRUE(feed.facets[0].active);
    EXPECT_EQ(feed.facets[0].count, 42);
    EXPECT_FALSE(feed.facets[1].active);
    // A facet without a count gives -1, which keeps "not stated" apart from zero results.
    EXPECT_EQ(feed.facets[1].count, -1);

    ASSERT_EQ(feed.entries.size(), 2u);
    // An entry whose link leads to another feed is navigation; the one with acquisition links is a
    // publication.
    EXPECT_EQ(feed.entries[0].kind, CatalogEntry::Kind::Navigation);
    EXPECT_EQ(feed.entries[0].navigationHref, "http://127.0.0.1:9000/opds/series/");
    const CatalogEntry& comic = feed.entries[1];
    EXPECT_EQ(comic.kind, CatalogEntry::Kind::Publication);
    EXPECT_EQ(comic.title, "Saga 1");
    EXPECT_EQ(comic.author, "Brian, Fiona");
    EXPECT_EQ(comic.summary, "The first.");
    EXPECT_EQ(comic.coverHref, "http://127.0.0.1:9000/covers/1.jpg");
    EXPECT_EQ(comic.thumbnailHref, "http://127.0.0.1:9000/thumbs/1.jpg");
    // The EPUB is kept among the acquisitions although its type has no comic kind.
    // ReadableAcquisition passes over it, and prefers the CBZ to the PDF listed before it.
    ASSERT_EQ(comic.acquisitions.size(), 3u);
    ASSERT_NE(comic.ReadableAcquisition(), nullptr);
    EXPECT_EQ(comic.ReadableAcquisition()->href, "http://127.0.0.1:9000/get/1.cbz");
    EXPECT_EQ(comic.ReadableAcquisition()->kind, ComicMediaKind::Cbz);
    ASSERT_TRUE(comic.stream.Available());
    EXPECT_EQ(comic.stream.pageCount, 120);
    EXPECT_EQ(comic.stream.lastRead, 7);
    // Pages are numbered from 0 in the stream address, and the given width fills {maxWidth}.
    EXPECT_EQ(comic.stream.PageAddress(0, 1280), "http://127.0.0.1:9000/stream/1?page=0&width=1280");
}

TEST(CatalogFeed, DamagedFeedsShowWhatTheyCanWithOneMessage) {
    const struct {
        const char* name;
        std::string xml;
        size_t entries;
        const char* error;
    } cases[] = {
        {"cut off after one entry", atomHead + atomAcquisitionEntry + "<entry><title>Sa", 1,
         "The catalog feed is damaged (not well-formed XML at line 1); showing the 1 entry before the damage."},
        {"cut off before any entry", atomHead + "<entry><ti", 0, "nothing in it can be shown"},
        {"not a feed", "<html><body>Login</body></html>", 0, "This is not a catalog feed: it holds no Atom feed or entry."},
        {"entries without title or link",
         AtomFeed(atomAcquisitionEntry + "<entry><title>Dead end</title></entry><entry><id>x</id>"
                  "<link rel=\"http://opds-spec.org/acquisition\" href=\"/x.cbr\" type=\"application/x-cbr\"/></entry>"),
         2, "1 entry was left out: no link to open. 1 entry has no title."},
    };
    for (const auto& c : cases) {
        const CatalogFeed feed = CatalogFeed::Parse(c.xml, "application/atom+xml", address);
        EXPECT_EQ(feed.entries.size(), c.entries) << c.name;
        // Searches for a part of the message, since one case gives only its ending.
        EXPECT_NE(feed.error.find(c.error), std::string::npos) << c.name << ": " << feed.error;
    }
    const CatalogFeed untitled = CatalogFeed::Parse(cases[3].xml, "", address);
    ASSERT_EQ(untitled.entries.size(), 2u);
    EXPECT_EQ(untitled.entries[1].title, "Untitled");
    EXPECT_EQ(untitled.entries[1].ReadableAcquisition()->kind, ComicMediaKind::Cbr);
}

TEST(CatalogFeed, JsonFeedsGiveNavigationPublicationsGroupsAndFacets) {
    // Mixes the shapes a catalog may use: rel as a text or a list, authors as objects, plain
    // strings or a single object, and a number for a title. One navigation item has no link and
    // one publication offers only a web page, so both must be left out.
    const std::string json = R"({
      "metadata": {"title": "Shelf"},
      "links": [
        {"rel": "self", "href": "/opds2/shelf", "type": "application/opds+json"},
        {"rel": ["next"], "href": "shelf?page=2", "type": "application/opds+json"},
        {"rel": "search", "href": "/opds2/search{?query}", "type": "application/opds+json", "templated": true}
      ],
      "navigation": [{"href": "new", "title": "New", "type": "application/opds+json"}, {"title": "no link"}],
      "publications": [{
        "metadata": {"title": "Saga 2", "author": [{"name": "Brian"}, "Fiona"],
                     "belongsTo": {"series": {"name": "Saga", "position": 2}}},
        "links": [{"rel": "http://opds-spec.org/acquisition", "href": "/get/2.cbr", "type": "application/vnd.comicbook-rar"},
                  {"rel": "http://opds-spec.org/acquisition", "href": "/get/2.cb7", "type": "application/x-cb7"}],
        "images": [{"href": "/big.jpg", "width": 800}, {"href": "/small.jpg", "width": 100}, {"href": "/mid.jpg", "width": 300}]
      }, {
        "metadata": {"title": 42, "author": {"name": "Nobody"}},
        "links": [{"rel": "http://opds-spec.org/acquisition", "href": "/get/3.cbt", "type": "application/x-cbt"}]
      }, {
        "metadata": {"title": "Only a web page"},
        "links": [{"rel": "alternate", "href": "/web/4", "type": "text/html"}]
      }],
      "groups": [{"metadata": {"title": "Featured"},
                  "publications": [{"metadata": {"title": "Featured one"},
                                    "links": [{"rel": "http://opds-spec.org/acquisition", "href": "f.pdf", "type": "application/pdf"}]}]}],
      "facets": [{"metadata": {"title": "Sort"}, "links": [
        {"rel": "self", "href": "?sort=new", "title": "Newest", "properties": {"numberOfItems": 9}},
        {"href": "?sort=title", "title": "Title"}]}]
    })";
    const CatalogFeed feed = CatalogFeed::Parse(json, "application/opds+json", "http://127.0.0.1:9000/opds2/shelf");
    EXPECT_EQ(feed.title, "Shelf");
    EXPECT_EQ(feed.nextHref, "http://127.0.0.1:9000/opds2/shelf?page=2");
    // The search link is resolved but not expanded, so {?query} has to survive with its braces.
    EXPECT_EQ(feed.searchTemplate, "http://127.0.0.1:9000/opds2/search{?query}");
    // One navigation item, two publications and the one publication inside the group make four;
    // grouped entries join the same list at the end.
    ASSERT_EQ(feed.entries.size(), 4u);
    EXPECT_EQ(feed.entries[0].kind, CatalogEntry::Kind::Navigation);
    EXPECT_EQ(feed.entries[0].navigationHref, "http://127.0.0.1:9000/opds2/new");
    const CatalogEntry& saga = feed.entries[1];
    EXPECT_EQ(saga.author, "Brian, Fiona");
    EXPECT_EQ(saga.series, "Saga");
    EXPECT_EQ(saga.seriesPosition, "2");
    // The cover is the widest image and the thumbnail the narrowest: of 800, 100 and 300 these are
    // 800 and 100, whatever the order in the list.
    EXPECT_EQ(saga.coverHref, "http://127.0.0.1:9000/big.jpg");
    EXPECT_EQ(saga.thumbnailHref, "http://127.0.0.1:9000/small.jpg");
    // Both downloads are comic archives, and the CBR listed first is the one offered.
    EXPECT_EQ(saga.ReadableAcquisition()->kind, ComicMediaKind::Cbr);
    EXPECT_EQ(feed.entries[2].title, "42");
    EXPECT_EQ(feed.entries[2].author, "Nobody");
    EXPECT_EQ(feed.entries[3].ReadableAcquisition()->href, "http://127.0.0.1:9000/opds2/f.pdf");
    ASSERT_EQ(feed.facets.size(), 2u);
    // JSON has no attribute for an active facet here; the link with rel "self" marks it. The group
    // name comes from the metadata of the facet, not from its links.
    EXPECT_TRUE(feed.facets[0].active);
    EXPECT_EQ(feed.facets[0].count, 9);
    EXPECT_EQ(feed.facets[1].group, "Sort");
    EXPECT_EQ(feed.error, "2 entries were left out: no link to open.");
}

TEST(CatalogFeed, DamagedJsonIsOneMessage) {
    // The first text stops inside a string, the second is valid JSON of the wrong shape. In the
    // third, members of the wrong type count as absent and raise no message; only the 7 in the
    // navigation list counts as an entry that was left out.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"metadata": {"title": "Cut)", "The catalog feed is damaged (it is not valid JSON); nothing in it can be shown."},
        {"[1, 2]", "The catalog feed is damaged (it is not a JSON object); nothing in it can be shown."},
        {R"({"publications": "not a list", "links": 5, "navigation": [7]})", "1 entry was left out: no link to open."},
    };
    for (const auto& c : cases) {
        const CatalogFeed feed = CatalogFeed::Parse(c.json, "", "http://catalog.example/");
        EXPECT_TRUE(feed.entries.empty()) << c.json;
        EXPECT_EQ(feed.error, c.error) << c.json;
    }
}

TEST(ComicMediaType, KindsAndWhatAServerMaySendForThem) {
    // Case and parameters after the semicolon are ignored. The EPUB type ends in +zip but is no
    // comic, so the whole type has to match and not just its suffix.
    const struct {
        const char* type;
        ComicMediaKind kind;
    } kinds[] = {
        {"application/vnd.comicbook+zip", ComicMediaKind::Cbz}, {"Application/ZIP; charset=binary", ComicMediaKind::Cbz},
        {"application/x-cbr", ComicMediaKind::Cbr},             {"application/x-7z-compressed", ComicMediaKind::Cb7},
        {"application/x-cbt", ComicMediaKind::Cbt},             {"application/pdf", ComicMediaKind::Pdf},
        {"application/epub+zip", ComicMediaKind::Unknown},      {"", ComicMediaKind::Unknown},
    };
    for (const auto& c : kinds)
        EXPECT_EQ(ComicMediaType::KindOf(c.type), c.kind) << c.type;
    // A server may answer with a more general type than the feed promised, such as plain ZIP or
    // octet-stream. A type that contradicts the kind is refused.
    EXPECT_TRUE(ComicMediaType::MayBe(ComicMediaKind::Cbz, "application/zip"));
    EXPECT_TRUE(ComicMediaType::MayBe(ComicMediaKind::Cbr, "application/octet-stream"));
    EXPECT_FALSE(ComicMediaType::MayBe(ComicMediaKind::Cbz, "text/html; charset=utf-8"));
    EXPECT_FALSE(ComicMediaType::MayBe(ComicMediaKind::Pdf, "application/zip"));

    // Only the last path segment counts: a.b/x.7z is a 7z, while the dot in /v1.2/feed gives no
    // extension. A name that is nothing but .cbz has no extension either.
    const struct {
        const char* name;
        ComicMediaKind kind;
    } names[] = {
        {"/files/Saga 1.CBZ", ComicMediaKind::Cbz}, {"x.rar", ComicMediaKind::Cbr}, {"a.b/x.7z", ComicMediaKind::Cb7},
        {"x.tar", ComicMediaKind::Cbt},             {"x.pdf", ComicMediaKind::Pdf}, {"/get/7", ComicMediaKind::Unknown},
        {"/v1.2/feed", ComicMediaKind::Unknown},    {".cbz", ComicMediaKind::Unknown}, {"", ComicMediaKind::Unknown},
    };
    for (const auto& c : names)
        EXPECT_EQ(ComicMediaType::KindOfName(c.name), c.kind) << c.name;
}
