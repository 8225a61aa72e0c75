/*
 * Checks how links found in a catalog become full addresses, which addresses count as web
 * addresses, and how a search description is turned into a request. A template is first picked
 * from the description and resolved against its address with the placeholders intact, and only
 * later expanded with the search terms. Failures come back as empty strings, with a message where
 * the call has an error argument.
 */
#include "CatalogAddress.h"
#include "OpenSearchDescription.h"

#include <gtest/gtest.h>

using Velloran::CatalogAddress;
using Velloran::OpenSearchDescription;

TEST(CatalogAddress, ResolvesLinksAgainstTheFeedsAddress) {
    const std::string base = "http://localhost:8080/opds/books/index.xml?page=2#top";
    // The base ends in a file, a query and a fragment to show what each kind of link replaces: a
    // name replaces index.xml, ?page=3 keeps the path, and #here keeps the query as well. Surplus
    // ../ steps stop at the root. The scheme is lowercased but the host keeps its spelling, and an
    // empty link stays empty instead of giving the base.
    const struct {
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"next.xml", "http://localhost:8080/opds/books/next.xml"},
        {"./next.xml?page=3", "http://localhost:8080/opds/books/next.xml?page=3"},
        {"../authors/", "http://localhost:8080/opds/authors/"},
        {"../../../../etc/passwd", "http://localhost:8080/etc/passwd"},
        {"/get/cbz/12", "http://localhost:8080/get/cbz/12"},
        {"?page=3", "http://localhost:8080/opds/books/index.xml?page=3"},
        {"#here", "http://localhost:8080/opds/books/index.xml?page=2#here"},
        {"//other.example:81/x", "http://other.example:81/x"},
        {"HTTPS://Elsewhere.example/a/./b/../c", "https://Elsewhere.example/a/c"},
        {"  stream/{pageNumber}?w={maxWidth}  ", "http://localhost:8080/opds/books/stream/{pageNumber}?w={maxWidth}"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CatalogAddress::Resolve(base, c.reference), c.resolved) << c.reference;
    EXPECT_EQ(CatalogAddress::Resolve("http://localhost", "a"), "http://localhost/a");
    EXPECT_EQ(CatalogAddress::Resolve("not an address", "a"), "");
}

TEST(CatalogAddress, OnlyWebAddressesAreFetched) {
    EXPECT_TRUE(CatalogAddress::IsWeb("http://127.0.0.1:80/x"));
    EXPECT_TRUE(CatalogAddress::IsWeb("HTTPS://localhost"));
    for (const char* other : {"file:///etc/passwd", "ftp://localhost/x", "javascript:alert(1)", "http:/nohost", "relative/x", ""})
        EXPECT_FALSE(CatalogAddress::IsWeb(other)) << other;
    // Drops the user and password and lowercases the host, so addresses on one server compare
    // equal.
    EXPECT_EQ(CatalogAddress::Authority("http://user:pw@LocalHost:8080/x"), "localhost:8080");
}

TEST(OpenSearchDescription, PrefersTheCatalogTemplateAndResolvesIt) {
    // The HTML template comes first, so taking the first Url would fail here.
    const std::string xml =
        "<OpenSearchDescription>"
        "<Url type=\"text/html\" template=\"/web?q={searchTerms}\"/>"
        "<Url type=\"application/atom+xml;profile=opds-catalog\" template=\"search/{searchTerms}?start={startPage?}\"/>"
        "</OpenSearchDescription>";
    std::string error;
    EXPECT_EQ(OpenSearchDescription::Template(xml, "http://localhost/opds/osd.xml", error),
              "http://localhost/opds/search/{searchTerms}?start={startPage?}");
    EXPECT_EQ(error, "");
    for (const char* bad : {"<html/>", "<OpenSearchDescription><Url type=\"x\"/></OpenSearchDescription>", "<broken"}) {
        EXPECT_EQ(OpenSearchDescription::Template(bad, "http://localhost/", error), "") << bad;
        EXPECT_NE(error, "") << bad;
    }
}

TEST(OpenSearchDescription, ExpandsTermsAndLeavesOptionalParametersEmpty) {
    // The terms are encoded byte by byte: é becomes %C3%A9, and the ampersand and slash are
    // escaped so they cannot split the address. Among required parameters, startIndex becomes 1
    // and language *. In the {?query,sort} form, names without a value are left out entirely. An
    // unclosed brace is copied as it is.
    const struct {
        const char* searchTemplate;
        const char* expanded;
    } cases[] = {
        {"http://localhost/s?q={searchTerms}&p={startPage?}", "http://localhost/s?q=caf%C3%A9%20%26%20co%2F1&p="},
        {"http://localhost/s/{searchTerms}?i={startIndex}&c={count?}&l={language}", "http://localhost/s/caf%C3%A9%20%26%20co%2F1?i=1&c=&l=*"},
        {"http://localhost/search{?query,sort}", "http://localhost/search?query=caf%C3%A9%20%26%20co%2F1"},
        {"http://localhost/search?x=1{&query}", "http://localhost/search?x=1&query=caf%C3%A9%20%26%20co%2F1"},
        {"http://localhost/s?a={atom:author?}&q={searchTerms}", "http://localhost/s?a=&q=caf%C3%A9%20%26%20co%2F1"},
        {"http://localhost/s?q={unclosed", "http://localhost/s?q={unclosed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenSearchDescription::Expand(c.searchTemplate, "caf\xc3\xa9 & co/1"), c.expanded) << c.searchTemplate;
}
