#pragma once

#include <string>

namespace Velloran {

// The search of a catalog: an OpenSearch description names a template into which
// the search terms are placed (OPDS 2.0 feeds give such a template directly).
class OpenSearchDescription {
public:
    OpenSearchDescription() = delete;

    // The template of the description's catalog search (an Atom or OPDS JSON result
    // type before any other), resolved against `address`. Empty with `error` set when
    // the document is not a description or offers no template.
    static std::string Template(const std::string& xml, const std::string& address, std::string& error);

    // The address to fetch: {searchTerms} (and the RFC 6570 forms {query}, {?query})
    // become the encoded terms, the other parameters their defaults or nothing.
    static std::string Expand(const std::string& searchTemplate, const std::string& terms);
};

} // namespace Velloran
