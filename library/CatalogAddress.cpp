/*
 * Splits addresses into their parts, combines a reference with its base and writes the result back
 * as text. Resolving, the web test and the authority lookup all go through the same splitter,
 * which trims nothing itself, so callers trim first. The splitter also puts the scheme in lower
 * case, which later comparisons rely on. Encoding stands apart and works on single bytes.
 */
#include "CatalogAddress.h"

#include "CatalogFeedProblems.h"

#include <algorithm>
#include <cctype>

namespace Velloran {

namespace {

// The flags tell an absent part from an empty one: "list?" has an empty query and keeps its
// question mark when joined again, "list" has none.
struct Parts {
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

bool IsSchemeCharacter(char c, bool first) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (first)
        return std::isalpha(u) != 0;
    return std::isalnum(u) || c == '+' || c == '-' || c == '.';
}

// Cuts from the back: the fragment goes first because it may contain '?', then the query, so that
// a colon or slash in either is not taken for part of the scheme or path. Text that fits no other
// part ends up in the path.
Parts Split(const std::string& text) {
    Parts parts;
    std::string rest = text;
    const auto hash = rest.find('#');
    if (hash != std::string::npos) {
        parts.hasFragment = true;
        parts.fragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    const auto question = rest.find('?');
    if (question != std::string::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest.resize(question);
    }
    const auto colon = rest.find(':');
    if (colon != std::string::npos && colon > 0) {
        bool scheme = true;
        for (size_t i = 0; i < colon && scheme; ++i)
            scheme = IsSchemeCharacter(rest[i], i == 0);
        const auto slash = rest.find('/');
        // A colon behind a slash belongs to a path, not to a scheme.
        if (scheme && (slash == std::string::npos || slash > colon)) {
            parts.scheme = rest.substr(0, colon);
            std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            rest.erase(0, colon + 1);
        }
    }
    if (rest.compare(0, 2, "//") == 0) {
        parts.hasAuthority = true;
        // The authority runs up to the next slash; without one it takes all the rest and the path
        // is empty.
        const auto end = rest.find('/', 2);
        parts.authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
    }
    parts.path = rest;
    return parts;
}

// Moves the path to the output one segment at a time, dropping "." and letting ".." take back the
// last segment written. For "/a/b/../c" the output grows to "/a/b", shrinks to "/a" and ends as
// "/a/c".
std::string RemoveDotSegments(std::string input) {
    std::string output;
    while (!input.empty()) {
        if (input.compare(0, 3, "../") == 0) {
            input.erase(0, 3);
        } else if (input.compare(0, 2, "./") == 0) {
            input.erase(0, 2);
        } else if (input.compare(0, 3, "/./") == 0) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
            // The slash after the dots is kept to start the next segment. A ".." with nothing left
            // to take back leaves the output empty, so a path cannot climb above its root.
            input = input.size() == 3 ? std::string("/") : input.substr(3);
            const auto last = output.rfind('/');
            output.resize(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // The search skips a leading slash, so each segment is moved together with the slash
            // in front of it.
            const auto next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input = next == std::string::npos ? std::string() : input.substr(next);
        }
    }
    return output;
}

std::string Join(const Parts& parts) {
    std::string text = parts.scheme + ":";
    if (parts.hasAuthority)
        text += "//" + parts.authority;
    text += parts.path;
    if (parts.hasQuery)
        text += "?" + parts.query;
    if (parts.hasFragment)
        text += "#" + parts.fragment;
    return text;
}

std::string Trimmed(const std::string& text) { return TrimmedText(text.c_str()); }

} // namespace

std::string CatalogAddress::Resolve(const std::string& baseText, const std::string& referenceText) {
    const std::string trimmed = Trimmed(referenceText);
    if (trimmed.empty())
        return {};
    const Parts reference = Split(trimmed);
    // An absolute reference needs no base, but its dot segments are still removed and its scheme
    // comes back in lower case.
    if (!reference.scheme.empty()) {
        Parts target = reference;
        target.path = RemoveDotSegments(reference.path);
        return Join(target);
    }
    const Parts base = Split(Trimmed(baseText));
    if (base.scheme.empty())
        return {};
    Parts target;
    target.scheme = base.scheme;
    // The fragment always comes from the reference; one on the base is dropped.
    target.hasFragment = reference.hasFragment;
    target.fragment = reference.fragment;
    // A reference such as "//host/path" borrows only the scheme.
    if (reference.hasAuthority) {
        target.hasAuthority = true;
        target.authority = reference.authority;
        target.path = RemoveDotSegments(reference.path);
        target.hasQuery = reference.hasQuery;
        target.query = reference.query;
        return Join(target);
    }
    target.hasAuthority = base.hasAuthority;
    target.authority = base.authority;
    // With no path the base path stays, and a query in the reference replaces the base's:
    // "?page=2" on "/list?page=1" gives "/list?page=2". A lone fragment keeps the old query.
    if (reference.path.empty()) {
        target.path = base.path;
        target.hasQuery = reference.hasQuery || base.hasQuery;
        target.query = reference.hasQuery ? reference.query : base.query;
        return Join(target);
    }
    if (reference.path[0] == '/') {
        target.path = RemoveDotSegments(reference.path);
    } else {
        std::string merged;
        // A base with a host but no path has no slash to cut at, so one is put in to keep the host
        // and the path apart.
        if (base.hasAuthority && base.path.empty()) {
            merged = "/" + reference.path;
        } else {
            // Replaces what follows the last slash of the base: "new.xml" against "/opds/root.xml"
            // gives "/opds/new.xml".
            const auto slash = base.path.rfind('/');
            merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + reference.path;
        }
        target.path = RemoveDotSegments(merged);
    }
    target.hasQuery = reference.hasQuery;
    target.query = reference.query;
    return Join(target);
}

// The authority is required as well, so "http:feed" does not count.
bool CatalogAddress::IsWeb(const std::string& address) {
    const Parts parts = Split(Trimmed(address));
    return (parts.scheme == "http" || parts.scheme == "https") && parts.hasAuthority && !parts.authority.empty();
}

std::string CatalogAddress::Encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // Unsigned, because a negative char would break both isalnum and the table index. A space
        // (0x20) becomes "%20".
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[u >> 4];
            encoded += hex[u & 15];
        }
    }
    return encoded;
}

std::string CatalogAddress::Authority(const std::string& address) {
    const Parts parts = Split(Trimmed(address));
    // Drops a user part up to the last '@'; what remains keeps its port, so "Host:8080" gives
    // "host:8080".
    std::string authority = parts.authority.substr(parts.authority.rfind('@') == std::string::npos
                                                       ? 0
                                                       : parts.authority.rfind('@') + 1);
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return authority;
}

} // namespace Velloran
