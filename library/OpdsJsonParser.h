#pragma once

#include "CatalogFeed.h"

#include <string>

namespace Velloran {

// OPDS 2.0 catalogs: JSON feeds of navigation links, publications, groups and facets.
// Members of an unexpected type are skipped as if absent.
class OpdsJsonParser {
public:
    OpdsJsonParser() = delete;

    static CatalogFeed Parse(const std::string& json, const std::string& address);
};

} // namespace Velloran
