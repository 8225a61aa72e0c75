#pragma once

#include "CatalogFeed.h"

#include <string>

namespace Velloran {

// OPDS 1.2 catalogs: Atom feeds of navigation and acquisition entries, with the
// page-streaming links some comic servers add. Namespace prefixes are ignored and
// elements matched by their local names, as servers choose prefixes freely.
class OpdsAtomParser {
public:
    OpdsAtomParser() = delete;

    // A document cut off or damaged after some complete entries still gives those
    // entries, with the damage in `error`.
    static CatalogFeed Parse(const std::string& xml, const std::string& address);
};

} // namespace Velloran
