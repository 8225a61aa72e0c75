/*
 * Picks the parser for a catalog feed, chooses which download of an entry to read and maps media
 * types and file names to comic kinds. Media types are first reduced to a bare lower-case form, on
 * which both the parser choice and the type table depend. That table and the extension list lead
 * to the same kinds, so a file can be recognised by either. Page addresses are filled in from a
 * template on request.
 */
#include "CatalogFeed.h"

#include "OpdsAtomParser.h"
#include "OpdsJsonParser.h"

#include <algorithm>
#include <cctype>

namespace Velloran {

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct KnownType {
    const char* type;
    ComicMediaKind kind;
};

// Entries must be in lower case and without parameters, since they are compared exactly with the
// output of Essence.
const KnownType knownTypes[] = {
    {"application/vnd.comicbook+zip", ComicMediaKind::Cbz},
    {"application/x-cbz", ComicMediaKind::Cbz},
    {"application/zip", ComicMediaKind::Cbz},
    {"application/x-zip-compressed", ComicMediaKind::Cbz},
    {"application/vnd.comicbook-rar", ComicMediaKind::Cbr},
    {"application/x-cbr", ComicMediaKind::Cbr},
    {"application/x-rar", ComicMediaKind::Cbr},
    {"application/x-rar-compressed", ComicMediaKind::Cbr},
    {"application/vnd.rar", ComicMediaKind::Cbr},
    {"application/x-cb7", ComicMediaKind::Cb7},
    {"application/x-7z-compressed", ComicMediaKind::Cb7},
    {"application/x-cbt", ComicMediaKind::Cbt},
    {"application/x-tar", ComicMediaKind::Cbt},
    {"application/pdf", ComicMediaKind::Pdf},
};

} // namespace

// Both numbers go in as given: page 3 and width 1200 turn "/p/{pageNumber}?w={maxWidth}" into
// "/p/3?w=1200". A template without one of the placeholders simply ignores that number.
std::string CatalogPageStream::PageAddress(int page, int maxWidth) const {
    std::string address = hrefTemplate;
    ReplaceAll(address, "{pageNumber}", std::to_string(page));
    ReplaceAll(address, "{maxWidth}", std::to_string(maxWidth));
    return address;
}

// The order of the ComicMediaKind enumerators is the order of preference, so reordering them
// changes which download is chosen; on a tie the first one listed wins. The result points into
// `acquisitions` and holds only while that list is unchanged; it is null when no kind is known.
const CatalogAcquisition* CatalogEntry::ReadableAcquisition() const {
    const CatalogAcquisition* best = nullptr;
    for (const CatalogAcquisition& acquisition : acquisitions) {
        if (acquisition.kind == ComicMediaKind::Unknown)
            continue;
        if (!best || static_cast<int>(acquisition.kind) < static_cast<int>(best->kind))
            best = &acquisition;
    }
    return best;
}

CatalogFeed CatalogFeed::Parse(const std::string& body, const std::string& mediaType, const std::string& address) {
    const std::string essence = ComicMediaType::Essence(mediaType);
    bool json = essence.find("json") != std::string::npos;
    // A type that names neither format says nothing useful, so the first character of the body
    // decides.
    if (essence.find("xml") == std::string::npos && !json) {
        // Skips white space and the bytes of a UTF-8 byte order mark. An empty body counts as not
        // JSON and goes to the Atom parser.
        const auto first = body.find_first_not_of(" \t\r\n\xef\xbb\xbf");
        json = first != std::string::npos && (body[first] == '{' || body[first] == '[');
    }
    return json ? OpdsJsonParser::Parse(body, address) : OpdsAtomParser::Parse(body, address);
}

// Cuts the parameters, then removes white space and capitals: "Application/X-CBZ ; q=1" becomes
// "application/x-cbz".
std::string ComicMediaType::Essence(const std::string& mediaType) {
    std::string essence = mediaType.substr(0, mediaType.find(';'));
    essence.erase(std::remove_if(essence.begin(), essence.end(), [](unsigned char c) { return std::isspace(c); }),
                  essence.end());
    std::transform(essence.begin(), essence.end(), essence.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return essence;
}

ComicMediaKind ComicMediaType::KindOf(const std::string& mediaType) {
    const std::string essence = Essence(mediaType);
    for (const KnownType& known : knownTypes)
        if (essence == known.type)
            return known.kind;
    return ComicMediaKind::Unknown;
}

ComicMediaKind ComicMediaType::KindOfName(const std::string& fileName) {
    static const std::pair<const char*, ComicMediaKind> extensions[] = {
        {"cbz", ComicMediaKind::Cbz}, {"zip", ComicMediaKind::Cbz}, {"cbr", ComicMediaKind::Cbr},
        {"rar", ComicMediaKind::Cbr}, {"cb7", ComicMediaKind::Cb7}, {"7z", ComicMediaKind::Cb7},
        {"cbt", ComicMediaKind::Cbt}, {"tar", ComicMediaKind::Cbt}, {"pdf", ComicMediaKind::Pdf}};
    // Folders are cut off first, so that a dot in a folder name is not taken for the start of an
    // extension.
    const auto slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A name that only starts with a dot, such as ".cbz", has no extension. Otherwise the last dot
    // counts: "Vol.1.CBR" gives "cbr".
    if (dot == std::string::npos || dot == 0)
        return ComicMediaKind::Unknown;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, kind] : extensions)
        if (extension == known)
            return kind;
    return ComicMediaKind::Unknown;
}

std::string ComicMediaType::Extension(ComicMediaKind kind) {
    switch (kind) {
    case ComicMediaKind::Cbz: return "cbz";
    case ComicMediaKind::Cbr: return "cbr";
    case ComicMediaKind::Cb7: return "cb7";
    case ComicMediaKind::Cbt: return "cbt";
    case ComicMediaKind::Pdf: return "pdf";
    // Unknown falls through to the empty string, so callers must expect a name without an
    // extension.
    case ComicMediaKind::Unknown: break;
    }
    return {};
}

bool ComicMediaType::MayBe(ComicMediaKind kind, const std::string& received) {
    const std::string essence = Essence(received);
    // A missing or generic type neither confirms nor rules out the expected kind, so it is let
    // through.
    if (essence.empty() || essence == "application/octet-stream" || essence == "binary/octet-stream")
        return true;
    // A server may name the container differently from the feed (zip for cbz), but
    // never send a page of text, a feed or a picture in its place.
    return KindOf(essence) == kind;
}

} // namespace Velloran
