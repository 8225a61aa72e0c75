/*
 * Finds the search template in an OpenSearch description and fills a template with search terms.
 * The two steps are separate: Template parses the XML and picks one address, while Expand works on
 * plain text, so it can also take a template that came straight from a feed. Neither keeps any
 * state between calls.
 */
#include "OpenSearchDescription.h"

#include "CatalogAddress.h"
#include "CatalogFeed.h"

#include <tinyxml2.h>

#include <cstring>
#include <sstream>

namespace Velloran {

namespace {

const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsTermsName(const std::string& name) {
    return name == "searchTerms" || name == "query" || name == "q";
}

// Stands in for a required parameter that does not carry the terms; a name not listed here becomes
// empty.
std::string DefaultValue(const std::string& name) {
    if (name == "startIndex" || name == "startPage")
        return "1";
    if (name == "inputEncoding" || name == "outputEncoding")
        return "UTF-8";
    if (name == "language")
        return "*";
    return {};
}

std::string ExpandExpression(const std::string& expression, const std::string& terms) {
    if (expression.empty())
        return {};
    // RFC 6570 form-style query: {?a,b} and its continuation {&a,b}.
    if (expression[0] == '?' || expression[0] == '&') {
        std::string expanded;
        std::stringstream names(expression.substr(1));
        std::string name;
        // The first name written gets the expression's own sign and later ones get '&'. With the
        // terms "bat", {?page,query} gives "?query=bat": page is skipped and does not use up the
        // '?'.
        char separator = expression[0];
        while (std::getline(names, name, ',')) {
            if (!IsTermsName(name))
                continue;
            expanded += separator + name + "=" + CatalogAddress::Encode(terms);
            separator = '&';
        }
        return expanded;
    }
    std::string name = expression;
    // The mark is removed before the name is compared, so {searchTerms?} is still filled, while
    // {startPage?} becomes empty and {startPage} becomes 1.
    const bool optional = name.back() == '?';
    if (optional)
        name.pop_back();
    const auto colon = name.find(':');
    if (colon != std::string::npos)
        name.erase(0, colon + 1); // a namespaced parameter such as {atom:author?}
    if (IsTermsName(name))
        return CatalogAddress::Encode(terms);
    return optional ? std::string() : DefaultValue(name);
}

} // namespace

std::string OpenSearchDescription::Template(const std::string& xml, const std::string& address, std::string& error) {
    error.clear();
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    if (document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS)
        root = document.RootElement();
    if (!root || std::strcmp(LocalName(root->Name()), "OpenSearchDescription") != 0) {
        error = "The catalog's search description is damaged or not a search description.";
        return {};
    }
    std::string best;
    int bestRank = 0;
    for (const tinyxml2::XMLElement* url = root->FirstChildElement(); url; url = url->NextSiblingElement()) {
        if (std::strcmp(LocalName(url->Name()), "Url") != 0 || !url->Attribute("template"))
            continue;
        const std::string type = ComicMediaType::Essence(url->Attribute("type") ? url->Attribute("type") : "");
        // Atom ranks above OPDS JSON, and that above the rest. As bestRank starts at 0 and only a
        // higher rank replaces it, a web address of any type can be chosen, and the first of equal
        // rank stays.
        const int rank = type == "application/atom+xml" ? 3 : type == "application/opds+json" ? 2 : 1;
        const std::string resolved = CatalogAddress::Resolve(address, url->Attribute("template"));
        if (rank > bestRank && CatalogAddress::IsWeb(resolved)) {
            best = resolved;
            bestRank = rank;
        }
    }
    if (best.empty())
        error = "The catalog's search description offers no search address.";
    return best;
}

std::string OpenSearchDescription::Expand(const std::string& searchTemplate, const std::string& terms) {
    std::string expanded;
    std::size_t at = 0;
    while (at < searchTemplate.size()) {
        const auto open = searchTemplate.find('{', at);
        const auto close = open == std::string::npos ? std::string::npos : searchTemplate.find('}', open);
        // A brace that is not closed starts no parameter, so the remainder is copied as it stands.
        if (close == std::string::npos) {
            expanded += searchTemplate.substr(at);
            break;
        }
        expanded += searchTemplate.substr(at, open - at);
        expanded += ExpandExpression(searchTemplate.substr(open + 1, close - open - 1), terms);
        at = close + 1;
    }
    return expanded;
}

} // namespace Velloran
