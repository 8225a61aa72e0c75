#include "ComicUtilities.h"

#include "FileException.h"
#include "VUtilities.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>

namespace Velloran {

namespace {

const char* const IssuePattern =
    ".+[^-[:space:]]([[:space:]]*-?[[:space:]]+(?:i|I|Iss|ISS|iss|issue|Issue|ISSUE|#)?[[:space:]]?#?([[:digit:]]+))"
    "[[:space:]]*";
const char* const VolumePattern =
    ".+[^-[:space:]]([[:space:]]*-?[[:space:]]+(?:v|V|VO|vo|Vo|vol|Vol|VOL|volume|Volume|VOLUME|volume)#?[[:space:]]?#?"
    "([[:digit:]]+)).*";

struct NamePatterns {
    boost::regex issue{IssuePattern};
    boost::regex volume{VolumePattern};
};

// Built on first use; function-local statics are initialised once even when
// several threads arrive together.
const NamePatterns& Patterns() {
    static const NamePatterns patterns;
    return patterns;
}

// Decimal digits to a signed 32-bit value, saturating instead of wrapping.
int SaturatedNumber(const std::string& digits) {
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            continue;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

// Matches the whole text; on success takes the number and cuts group 1 out.
// Plain pointers keep to the matcher the regex library ships compiled.
bool CutNumber(const boost::regex& pattern, std::string& text, std::string& number) {
    boost::cmatch match;
    const char* begin = text.c_str();
    if (!boost::regex_match(begin, begin + text.size(), match, pattern))
        return false;
    number = match[2].str();
    const std::string::size_type position = static_cast<std::string::size_type>(match.position(1));
    const std::string::size_type length = static_cast<std::string::size_type>(match.length(1));
    text.erase(position, length);
    return true;
}

// The volume pattern needs a blank followed by v or V and a digit after it; most
// names have none, and the check spares the matcher a backtracking pass over them.
// Classes are those of the pattern's own locale, so the check never disagrees with it.
bool MayNameVolume(const std::string& text, const std::locale& locale) {
    for (std::string::size_type i = 1; i < text.size(); ++i) {
        if ((text[i] == 'v' || text[i] == 'V') && std::isspace(text[i - 1], locale))
            return std::any_of(text.begin() + i + 1, text.end(), [&](char c) { return std::isdigit(c, locale); });
    }
    return false;
}

} // namespace

std::string ComicUtilities::GetFileExtension(const char* path) {
    if (!path)
        return std::string();
    const char* dot = std::strrchr(path, '.');
    if (!dot || dot[1] == '\0')
        return std::string();
    return VUtilities::Lowered(dot + 1);
}

std::vector<std::string> ComicUtilities::SupportedImageExtensions() {
    return {"png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff"};
}

double ComicUtilities::ScaleKeepAspectRatio(int width, int height, int maxWidth, int maxHeight) {
    const double widthFactor = static_cast<double>(maxWidth) / static_cast<double>(width);
    const double heightFactor = static_cast<double>(maxHeight) / static_cast<double>(height);
    return std::min(widthFactor, heightFactor);
}

void ComicUtilities::SaveComicList(const ComicListMap& comics, const char* path) {
    std::ofstream stream;
    VUtilities::Openfstream(stream, path ? path : "", std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream.is_open())
        throw FileException("The file could not be opened for write.");
    for (const auto& group : comics) {
        stream << group.first << '\n' << "=======================" << '\n';
        std::vector<std::string> names(group.second);
        std::sort(names.begin(), names.end(), string_compare_nocase);
        for (const std::string& name : names)
            stream << name << '\n';
        stream << '\n';
    }
    stream.flush();
    stream.close();
}

std::string ComicUtilities::GetPrettyComicName(const std::string& name) {
    try {
        const NamePatterns& patterns = Patterns();
        std::string text(name);
        std::string issue;
        std::string volume;
        CutNumber(patterns.issue, text, issue);
        if (MayNameVolume(text, patterns.volume.getloc()))
            CutNumber(patterns.volume, text, volume);
        if (!volume.empty())
            text += " V" + std::to_string(SaturatedNumber(volume));
        if (!issue.empty())
            text += " #" + std::to_string(SaturatedNumber(issue));
        return text;
    } catch (const std::exception&) {
        // The engine refuses names whose matching grows too costly (complexity or
        // memory limits); a title is better shown raw than not at all.
        return name;
    }
}

} // namespace Velloran
