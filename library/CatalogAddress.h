#pragma once

#include <string>

namespace Velloran {

// Addresses as catalogs write them: links relative to the feed that holds them,
// and search terms placed into templates.
class CatalogAddress {
public:
    CatalogAddress() = delete;

    // The reference resolved against the base address (RFC 3986, section 5.2); a
    // reference that is already absolute is returned unchanged. Empty when the
    // reference is empty or the base has no scheme to resolve against.
    static std::string Resolve(const std::string& base, const std::string& reference);
    // Only http and https addresses are fetched; anything else in a feed is ignored.
    static bool IsWeb(const std::string& address);
    // Percent-encodes everything but the unreserved characters, UTF-8 byte by byte.
    static std::string Encode(const std::string& text);
    // "host:port" (or "host") of an absolute address, lower case; empty when it has none.
    static std::string Authority(const std::string& address);
};

} // namespace Velloran
