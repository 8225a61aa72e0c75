/*
 * Turns the text of an Atom catalog document into a CatalogFeed and reports failure as a message
 * in feed.error, beside whatever was read. Parse builds the XML tree, ReadDocument walks the
 * children of its root, and ReadFeedLink and ReadEntry fill the feed, which is passed along by
 * reference. The feed's address has to be set before that walk, since each link is resolved
 * against it. Text that does not parse gets a second try, cut after its last closed entry.
 */
#include "OpdsAtomParser.h"

#include "CatalogAddress.h"
#include "CatalogFeedProblems.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

namespace Velloran {

namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

const char* const acquisitionRel = "http://opds-spec.org/acquisition";
const char* const streamRel = "http://vaemendis.net/opds-pse/stream";

// Cuts at the last colon, so "atom:entry" and "entry" both give "entry"; the result points into
// `name` itself.
const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Named(const XMLElement* element, const char* local) {
    return std::strcmp(LocalName(element->Name()), local) == 0;
}

const XMLElement* Child(const XMLElement* parent, const char* local) {
    for (const XMLElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement())
        if (Named(child, local))
            return child;
    return nullptr;
}

std::string ChildText(const XMLElement* parent, const char* local) {
    const XMLElement* child = Child(parent, local);
    return child ? TrimmedText(child->GetText()) : std::string();
}

std::string Attribute(const XMLElement* element, const char* local) {
    for (const XMLAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        if (std::strcmp(LocalName(attribute->Name()), local) == 0)
            return TrimmedText(attribute->Value());
    return {};
}

// The whole text has to be a number from 0 to 1000000000, otherwise the fallback is returned: "12"
// gives 12, while "12p", "-3" and an empty or missing attribute do not. The upper limit also
// catches overflow, where strtol returns the largest long, and lets the cast to int keep the
// value.
int NumberAttribute(const XMLElement* element, const char* local, int fallback) {
    const std::string text = Attribute(element, local);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000000)
        return fallback;
    return static_cast<int>(value);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsFeedType(const std::string& type) {
    const std::string essence = ComicMediaType::Essence(type);
    return essence == "application/atom+xml" || essence == "application/opds+json";
}

// Gathers the texts first and the links second; the entry's kind and its admission are settled
// last, because they depend on which links were found.
void ReadEntry(const XMLElement* element, CatalogFeed& feed, CatalogFeedProblems& problems) {
    CatalogEntry entry;
    entry.id = ChildText(element, "id");
    entry.title = ChildText(element, "title");
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Named(child, "author")) {
            const std::string name = ChildText(child, "name");
            if (!name.empty())
                entry.author += (entry.author.empty() ? "" : ", ") + name;
        } else if (Named(child, "series")) {
            // A series element (schema or server-specific prefix), its name as text
            // or attribute and its position as an attribute.
            entry.series = TrimmedText(child->GetText());
            if (entry.series.empty())
                entry.series = Attribute(child, "name");
            entry.seriesPosition = Attribute(child, "position");
        }
    }
    entry.summary = ChildText(element, "summary");
    if (entry.summary.empty())
        entry.summary = ChildText(element, "content");

    for (const XMLElement* link = element->FirstChildElement(); link; link = link->NextSiblingElement()) {
        if (!Named(link, "link"))
            continue;
        const std::string rel = Attribute(link, "rel");
        const std::string type = Attribute(link, "type");
        // A link whose address comes back empty is skipped whole, so no acquisition or stream is
        // recorded without an address.
        const std::string href = CatalogAddress::Resolve(feed.address, Attribute(link, "href"));
        if (href.empty())
            continue;
        // The stream template resolves like any link: the resolver keeps its braces.
        if (rel == streamRel) {
            entry.stream.hrefTemplate = href;
            entry.stream.type = type;
            // A missing count becomes 0 pages, while a missing lastRead becomes -1, which keeps it
            // apart from a stated 0.
            entry.stream.pageCount = NumberAttribute(link, "count", 0);
            entry.stream.lastRead = NumberAttribute(link, "lastRead", -1);
        } else if (StartsWith(rel, acquisitionRel)) {
            entry.acquisitions.push_back({href, type, ComicMediaType::KindOf(type)});
        } else if (rel == "http://opds-spec.org/image/thumbnail" || rel == "x-stanza-cover-image-thumbnail") {
            entry.thumbnailHref = href;
        } else if (rel == "http://opds-spec.org/image" || rel == "x-stanza-cover-image") {
            entry.coverHref = href;
        } else if (IsFeedType(type) && entry.navigationHref.empty() && rel != "alternate" && rel != "self") {
            // The first such link wins. This branch comes last, so an acquisition link with a feed
            // type is still listed as an acquisition.
            entry.navigationHref = href;
        }
    }
    if (entry.thumbnailHref.empty())
        entry.thumbnailHref = entry.coverHref;

    // Has to precede Admit, whose second argument tells whether the entry leads anywhere: a
    // publication does by its downloads or stream, any other entry needs a navigation address.
    if (!entry.acquisitions.empty() || entry.stream.Available())
        entry.kind = CatalogEntry::Kind::Publication;
    if (!problems.Admit(entry, entry.kind == CatalogEntry::Kind::Publication || !entry.navigationHref.empty()))
        return;
    feed.entries.push_back(std::move(entry));
}

// The first next link wins, while a later search link of the same form replaces an earlier one. A
// search link is kept either as the address of a description or, when it holds {searchTerms}, as a
// ready template; one that is neither is ignored.
void ReadFeedLink(const XMLElement* link, CatalogFeed& feed) {
    const std::string rel = Attribute(link, "rel");
    const std::string type = ComicMediaType::Essence(Attribute(link, "type"));
    const std::string href = CatalogAddress::Resolve(feed.address, Attribute(link, "href"));
    if (href.empty())
        return;
    if (rel == "next" && feed.nextHref.empty()) {
        feed.nextHref = href;
    } else if (rel == "search") {
        if (type == "application/opensearchdescription+xml")
            feed.searchDescriptionHref = href;
        else if (href.find("{searchTerms}") != std::string::npos)
            feed.searchTemplate = href;
    } else if (rel == "http://opds-spec.org/facet") {
        CatalogFacet facet;
        facet.group = Attribute(link, "facetGroup");
        facet.title = Attribute(link, "title");
        facet.href = href;
        facet.active = Attribute(link, "activeFacet") == "true";
        facet.count = NumberAttribute(link, "count", -1);
        feed.facets.push_back(facet);
    }
}

void ReadDocument(const XMLElement* root, CatalogFeed& feed, CatalogFeedProblems& problems) {
    // A document may be a single entry. It then lends the feed its title, which stays empty when
    // the entry was not admitted.
    if (Named(root, "entry")) {
        ReadEntry(root, feed, problems);
        feed.title = feed.entries.empty() ? std::string() : feed.entries.front().title;
        return;
    }
    feed.title = ChildText(root, "title");
    for (const XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Named(child, "link"))
            ReadFeedLink(child, feed);
        else if (Named(child, "entry"))
            ReadEntry(child, feed, problems);
    }
}

} // namespace

CatalogFeed OpdsAtomParser::Parse(const std::string& xml, const std::string& address) {
    CatalogFeed feed;
    feed.address = address;
    CatalogFeedProblems problems;
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        const std::string damage = "not well-formed XML at line " + std::to_string(document.ErrorLineNum());
        // Keep the entries before the damage: close the feed after the last whole one.
        const auto lastEntry = xml.rfind("</entry>");
        // rfind gives the start of a match, so 8 and 7 step over the tag's text: "</entry>" has 8
        // characters and ":entry>", the tail of a prefixed tag, has 7. The unprefixed form is
        // preferred wherever one exists.
        const auto lastPrefixed = xml.rfind(":entry>");
        const auto cut = lastEntry != std::string::npos ? lastEntry + 8
                         : lastPrefixed != std::string::npos ? lastPrefixed + 7 : std::string::npos;
        // Declared outside the block below because root points into this document and is still
        // read by ReadDocument afterwards.
        tinyxml2::XMLDocument repaired;
        const XMLElement* root = nullptr;
        if (cut != std::string::npos) {
            const std::string head = xml.substr(0, cut);
            const auto open = head.find("feed");
            const auto lt = open == std::string::npos ? std::string::npos : head.rfind('<', open);
            // The closing tag needs the root's own prefix. For a head starting with "<atom:feed",
            // lt is 0 and open is 6, so substr(1, 9) gives "atom:feed" and "</atom:feed>" is
            // appended.
            const std::string rootName = lt == std::string::npos ? "feed" : head.substr(lt + 1, open + 4 - lt - 1);
            const std::string closed = head + "</" + rootName + ">";
            if (repaired.Parse(closed.data(), closed.size()) == tinyxml2::XML_SUCCESS)
                root = repaired.RootElement();
        }
        if (root && Named(root, "feed"))
            ReadDocument(root, feed, problems);
        feed.error = problems.Message(damage, feed.entries.size());
        return feed;
    }
    const XMLElement* root = document.RootElement();
    if (!root || (!Named(root, "feed") && !Named(root, "entry"))) {
        feed.error = "This is not a catalog feed: it holds no Atom feed or entry.";
        return feed;
    }
    ReadDocument(root, feed, problems);
    feed.error = problems.Message({}, feed.entries.size());
    return feed;
}

} // namespace Velloran
