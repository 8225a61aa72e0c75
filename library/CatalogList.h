#pragma once

#include <string>
#include <vector>

namespace Velloran {

class VIni;

// A catalog the reader added: its name and the address of its root feed.
struct CatalogSource {
    std::string name;
    std::string address;
};

// The catalogs as the settings file keeps them, beside the libraries. User names and
// passwords never go here.
class CatalogList {
public:
    CatalogList() = delete;

    // In the order they were added; entries without a name or an http(s) address are
    // passed over.
    static std::vector<CatalogSource> Read(const VIni& ini);
    static void Write(VIni& ini, const std::vector<CatalogSource>& catalogs);

    // Adds a catalog, or returns why not: a name or address missing or taken, or an
    // address that is not http(s) or carries a user name or password.
    static std::string Add(std::vector<CatalogSource>& catalogs, const std::string& name, const std::string& address);
    static void Remove(std::vector<CatalogSource>& catalogs, const std::string& name);

    static constexpr const char* Section = "VCatalogs";
};

} // namespace Velloran
