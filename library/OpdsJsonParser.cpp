/*
 * Turns the text of an OPDS JSON document into a CatalogFeed. The Read functions walk the
 * document's arrays and append to one feed, resolving addresses against feed.address and passing
 * each entry through a shared CatalogFeedProblems before it is kept. They reach the JSON through
 * Member, Array and Text, which answer a missing member with null, an empty array or an empty
 * string, so lookups can be chained without checks. A text that is not a JSON object gives no
 * entries, just a message in feed.error.
 */
#include "OpdsJsonParser.h"

#include "CatalogAddress.h"
#include "CatalogFeedProblems.h"

#include <nlohmann/json.hpp>

namespace Velloran {

namespace {

using Json = nlohmann::json;

// The returned reference points into the object or at the static null value, so it must not
// outlive the document. Asking null for a member gives null again, which is why calls can be
// nested.
const Json& Member(const Json& object, const char* name) {
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

// Numbers are accepted where text is expected: a position of 3 gives "3" and one of 1.5 gives
// "1.5".
std::string Text(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    if (value.is_number())
        return value.dump();
    // Object keys are kept sorted, so with "fr" and "en" present the "en" text is taken. The empty
    // test is needed because begin() of an empty object has no value to read.
    if (value.is_object()) // a language map: take its first translation
        return value.empty() ? std::string() : Text(value.begin().value());
    return {};
}

// A contributor or collection is a name, an object with a name, or a list of either.
std::string Names(const Json& value) {
    // Each item goes through Names again, so ["A", {"name": "B"}] gives "A, B", and nameless items
    // leave no stray comma.
    if (value.is_array()) {
        std::string names;
        for (const Json& item : value) {
            const std::string name = Names(item);
            if (!name.empty())
                names += (names.empty() ? "" : ", ") + name;
        }
        return names;
    }
    return value.is_object() ? Text(Member(value, "name")) : Text(value);
}

// A link states its relation as one string or as a list, where one match is enough. With `prefix`
// set, longer relations count too, so the acquisition relation followed by "/buy" matches.
bool HasRel(const Json& link, const std::string& wanted, bool prefix = false) {
    const Json& rel = Member(link, "rel");
    auto matches = [&](const Json& one) {
        if (!one.is_string())
            return false;
        const std::string& text = one.get_ref<const std::string&>();
        return prefix ? text.compare(0, wanted.size(), wanted) == 0 : text == wanted;
    };
    if (rel.is_array()) {
        for (const Json& one : rel)
            if (matches(one))
                return true;
        return false;
    }
    return matches(rel);
}

const Json& Array(const Json& object, const char* name) {
    static const Json empty = Json::array();
    const Json& member = Member(object, name);
    return member.is_array() ? member : empty;
}

std::string Href(const Json& link, const std::string& address) {
    return CatalogAddress::Resolve(address, Text(Member(link, "href")));
}

void ReadNavigation(const Json& links, CatalogFeed& feed, CatalogFeedProblems& problems) {
    for (const Json& link : links) {
        CatalogEntry entry;
        entry.kind = CatalogEntry::Kind::Navigation;
        entry.navigationHref = Href(link, feed.address);
        entry.title = Text(Member(link, "title"));
        if (problems.Admit(entry, !entry.navigationHref.empty()))
            feed.entries.push_back(std::move(entry));
    }
}

void ReadPublications(const Json& publications, CatalogFeed& feed, CatalogFeedProblems& problems) {
    for (const Json& publication : publications) {
        const Json& metadata = Member(publication, "metadata");
        CatalogEntry entry;
        entry.kind = CatalogEntry::Kind::Publication;
        entry.id = Text(Member(metadata, "identifier"));
        entry.title = Text(Member(metadata, "title"));
        entry.author = Names(Member(metadata, "author"));
        entry.summary = Text(Member(metadata, "description"));
        const Json& belongsTo = Member(metadata, "belongsTo");
        // A copy rather than a reference, because a list is replaced by its first item, from which
        // both the name and the position are then read.
        Json series = Member(belongsTo, "series");
        if (series.is_array() && !series.empty())
            series = series.front();
        entry.series = Names(series);
        entry.seriesPosition = Text(Member(series, "position"));

        for (const Json& link : Array(publication, "links")) {
            const std::string href = Href(link, feed.address);
            const std::string type = Text(Member(link, "type"));
            if (href.empty())
                continue;
            if (HasRel(link, "http://opds-spec.org/acquisition", true))
                entry.acquisitions.push_back({href, type, ComicMediaType::KindOf(type)});
        }
        // The largest picture is the cover and the smallest the thumbnail; without
        // sizes the first one serves as both.
        long largest = -1, smallest = -1;
        // Widths of 600, 200 and none make the first image the cover and the second the thumbnail:
        // 200 is below 600, and a missing width counts as 0, which replaces neither. When the
        // first image has no width, the next one with a positive width takes both places, since
        // largest and smallest are still 0.
        for (const Json& image : Array(publication, "images")) {
            const std::string href = Href(image, feed.address);
            if (href.empty())
                continue;
            const Json& width = Member(image, "width");
            const long size = width.is_number_integer() ? width.get<long>() : 0;
            if (entry.coverHref.empty() || size > largest) {
                entry.coverHref = href;
                largest = size;
            }
            if (entry.thumbnailHref.empty() || (size > 0 && (smallest <= 0 || size < smallest))) {
                entry.thumbnailHref = href;
                smallest = size;
            }
        }
        // A publication is judged by its acquisition links alone; images and other links do not
        // count.
        if (problems.Admit(entry, !entry.acquisitions.empty()))
            feed.entries.push_back(std::move(entry));
    }
}

void ReadFacets(const Json& facets, CatalogFeed& feed) {
    for (const Json& group : facets) {
        const std::string groupTitle = Text(Member(Member(group, "metadata"), "title"));
        for (const Json& link : Array(group, "links")) {
            CatalogFacet facet;
            facet.group = groupTitle;
            facet.title = Text(Member(link, "title"));
            facet.href = Href(link, feed.address);
            facet.active = HasRel(link, "self");
            const Json& count = Member(Member(link, "properties"), "numberOfItems");
            // The range is tested before the cast so that the count fits an int; otherwise the
            // facet keeps its default count.
            if (count.is_number_integer() && count.get<long long>() >= 0 && count.get<long long>() < 1000000000)
                facet.count = static_cast<int>(count.get<long long>());
            if (!facet.href.empty())
                feed.facets.push_back(facet);
        }
    }
}

void ReadFeedLinks(const Json& links, CatalogFeed& feed) {
    for (const Json& link : links) {
        const std::string href = Href(link, feed.address);
        if (href.empty())
            continue;
        if (HasRel(link, "next") && feed.nextHref.empty()) {
            feed.nextHref = href;
        } else if (HasRel(link, "search")) {
            const std::string type = ComicMediaType::Essence(Text(Member(link, "type")));
            if (type == "application/opensearchdescription+xml")
                feed.searchDescriptionHref = href;
            else if (href.find('{') != std::string::npos)
                feed.searchTemplate = href;
        }
    }
}

} // namespace

CatalogFeed OpdsJsonParser::Parse(const std::string& text, const std::string& address) {
    CatalogFeed feed;
    feed.address = address;
    CatalogFeedProblems problems;
    // The last argument turns exceptions off, so broken text comes back as a discarded value,
    // which is tested next.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        feed.error = problems.Message(document.is_discarded() ? "it is not valid JSON" : "it is not a JSON object", 0);
        return feed;
    }
    feed.title = Text(Member(Member(document, "metadata"), "title"));
    ReadFeedLinks(Array(document, "links"), feed);
    ReadNavigation(Array(document, "navigation"), feed, problems);
    ReadPublications(Array(document, "publications"), feed, problems);
    // Groups are flattened: their entries follow the top-level ones in the same list, and a
    // group's own title is not kept.
    for (const Json& group : Array(document, "groups")) {
        ReadNavigation(Array(group, "navigation"), feed, problems);
        ReadPublications(Array(group, "publications"), feed, problems);
    }
    ReadFacets(Array(document, "facets"), feed);
    feed.error = problems.Message({}, feed.entries.size());
    return feed;
}

} // namespace Velloran
