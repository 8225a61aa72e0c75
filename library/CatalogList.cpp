/*
 * Keeps the catalogs in one settings section as a count and numbered pairs, such as Name0 with
 * Address0. Read puts stored pairs through Add, so a hand-edited file meets the same checks as a
 * newly typed catalog. Add and Remove change only the vector; the change lasts once Write has
 * stored it.
 */
#include "CatalogList.h"

#include "CatalogAddress.h"
#include "VIni.h"

#include <algorithm>
#include <cctype>

namespace Velloran {

namespace {

const char* const CountKey = "Count";

std::string Folded(std::string text) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 pass through
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Key(const char* kind, std::size_t index) { return kind + std::to_string(index); }

// Whether the address names a user (and perhaps a password) before its host.
bool HasUserInfo(const std::string& address) {
    const auto scheme = address.find("://");
    if (scheme == std::string::npos)
        return false;
    // The authority ends at the first slash, question mark or hash, so an @ later in the path or
    // query does not count as a user name.
    const auto authorityEnd = address.find_first_of("/?#", scheme + 3);
    const std::string authority = address.substr(scheme + 3, authorityEnd == std::string::npos ? std::string::npos
                                                                                                : authorityEnd - scheme - 3);
    return authority.find('@') != std::string::npos;
}

} // namespace

std::vector<CatalogSource> CatalogList::Read(const VIni& ini) {
    std::vector<CatalogSource> catalogs;
    long count = 0;
    if (!ini.GetValueForKeyCast(Section, CountKey, count))
        return catalogs;
    // The upper bound keeps a damaged count from looping for very long; a negative count reads
    // nothing.
    for (long i = 0; i < count && i < 10000; ++i) {
        CatalogSource source{ini.GetValueForKey(Section, Key("Name", static_cast<std::size_t>(i)).c_str()),
                             ini.GetValueForKey(Section, Key("Address", static_cast<std::size_t>(i)).c_str())};
        std::vector<CatalogSource> checked = catalogs;
        if (Add(checked, source.name, source.address).empty())
            catalogs = std::move(checked);
    }
    return catalogs;
}

void CatalogList::Write(VIni& ini, const std::vector<CatalogSource>& catalogs) {
    // Clearing first leaves no stale pairs: after going from three catalogs to two, Name2 and
    // Address2 would otherwise remain.
    ini.RemoveAllKeys(Section);
    ini.SetKeyValueForSection(Section, CountKey, static_cast<long>(catalogs.size()));
    for (std::size_t i = 0; i < catalogs.size(); ++i) {
        ini.SetKeyValueForSection(Section, Key("Name", i).c_str(), catalogs[i].name.c_str());
        ini.SetKeyValueForSection(Section, Key("Address", i).c_str(), catalogs[i].address.c_str());
    }
}

// An empty result means success; with any other result the vector is unchanged.
std::string CatalogList::Add(std::vector<CatalogSource>& catalogs, const std::string& name, const std::string& address) {
    if (name.empty())
        return "A catalog needs a name.";
    if (!CatalogAddress::IsWeb(address))
        return "A catalog's address starts with http:// or https://.";
    if (HasUserInfo(address))
        return "Give the user name and password when asked, not in the address: the address is saved as it is.";
    for (const CatalogSource& catalog : catalogs) {
        // Names are compared without case, addresses exactly as written.
        if (Folded(catalog.name) == Folded(name))
            return "There is already a catalog named \"" + catalog.name + "\".";
        if (catalog.address == address)
            return "This catalog is already added as \"" + catalog.name + "\".";
    }
    catalogs.push_back({name, address});
    return {};
}

void CatalogList::Remove(std::vector<CatalogSource>& catalogs, const std::string& name) {
    // The name must match in case here; an unknown name leaves the list as it was.
    catalogs.erase(std::remove_if(catalogs.begin(), catalogs.end(),
                                  [&](const CatalogSource& catalog) { return catalog.name == name; }),
                   catalogs.end());
}

} // namespace Velloran
