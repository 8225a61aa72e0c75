#include "CatalogList.h"
#include "VIni.h"

#include <gtest/gtest.h>

using Velloran::CatalogList;
using Velloran::CatalogSource;

TEST(CatalogList, AddsOnlyNamedWebCatalogsWithoutPasswordsAndNoneTwice) {
    std::vector<CatalogSource> catalogs{{"Home", "http://127.0.0.1:8080/opds"}};
    const struct {
        const char* name;
        const char* address;
        const char* refusal; // the start of it; empty when added
    } cases[] = {
        {"", "http://127.0.0.1/opds", "A catalog needs a name."},
        {"Files", "file:///srv/comics", "A catalog's address starts with"},
        {"Secret", "https://reader:pass@127.0.0.1/opds", "Give the user name and password when asked"},
        {"HOME", "http://127.0.0.1:9/opds", "There is already a catalog named \"Home\"."},
        {"Again", "http://127.0.0.1:8080/opds", "This catalog is already added as \"Home\"."},
        {"At sign in the path", "http://127.0.0.1/opds/@new", ""},
        {"Shelf", "https://127.0.0.1/catalog", ""},
    };
    for (const auto& c : cases) {
        const std::string refusal = CatalogList::Add(catalogs, c.name, c.address);
        EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal) << c.name;
        EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << c.name << ": " << refusal;
    }
    EXPECT_EQ(catalogs.size(), 3u);
    CatalogList::Remove(catalogs, "Home");
    ASSERT_EQ(catalogs.size(), 2u);
    EXPECT_EQ(catalogs[0].name, "At sign in the path");
}

TEST(CatalogList, RoundTripsThroughTheSettingsFileBesideOtherSections) {
    Velloran::VIni ini;
    ini.SetKeyValueForSection("VLibraries", "Name0", "Comics");
    const std::vector<CatalogSource> catalogs{{"Home = server", "http://127.0.0.1:8080/opds?x=1"}, {"Shelf", "https://127.0.0.1/c"}};
    CatalogList::Write(ini, catalogs);
    const std::vector<CatalogSource> read = CatalogList::Read(ini);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "Home = server");
    EXPECT_EQ(read[0].address, "http://127.0.0.1:8080/opds?x=1");
    EXPECT_EQ(read[1].name, "Shelf");
    EXPECT_EQ(ini.GetValueForKey("VLibraries", "Name0"), "Comics");

    // Entries damaged by hand are passed over, not fatal.
    ini.SetKeyValueForSection(CatalogList::Section, "Address0", "ftp://127.0.0.1/");
    ini.SetKeyValueForSection(CatalogList::Section, "Count", 5L);
    const std::vector<CatalogSource> kept = CatalogList::Read(ini);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Shelf");
    EXPECT_TRUE(CatalogList::Read(Velloran::VIni()).empty());
}
