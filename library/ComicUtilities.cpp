#include "ComicUtilities.h"

#include "FileException.h"
#include "VUtilities.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>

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

// The issue pattern by hand, for names of printable ASCII (nearly every file name),
// with the engine's result: the match ends in the last run of digits before the
// trailing blanks, and the greedy lead puts its start after the last character
// that may end the title. Other names are left to the engine (nullopt).
std::optional<bool> CutIssueNumberOfPlainName(std::string& text, std::string& number) {
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }))
        return std::nullopt;
    std::string::size_type end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    std::string::size_type digits = end;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
        --digits;
    if (digits == end)
        return false;
    // Between the title and the number: blanks, an optional dash with blanks after
    // it, then an optional issue word, an optional blank and an optional #.
    const auto isGap = [&](std::string::size_type from) {
        std::string::size_type at = from;
        while (at < digits && text[at] == ' ')
            ++at;
        const std::string::size_type blanks = at - from;
        if (at < digits && text[at] == '-' && at + 1 < digits && text[at + 1] == ' ') {
            ++at;
            while (at < digits && text[at] == ' ')
                ++at;
        } else if (blanks == 0) {
            return false;
        }
        const std::string rest = text.substr(at, digits - at);
        static const char* const words[] = {"", "i", "I", "Iss", "ISS", "iss", "issue", "Issue", "ISSUE", "#"};
        for (const char* word : words) {
            const std::string::size_type length = std::strlen(word);
            if (rest.compare(0, length, word) != 0)
                continue;
            const std::string tail = rest.substr(length);
            if (tail.empty() || tail == " " || tail == "#" || tail == " #")
                return true;
        }
        return false;
    };
    for (std::string::size_type last = digits; last-- > 1;) {
        if (text[last] == ' ' || text[last] == '-' || !isGap(last + 1))
            continue;
        number = text.substr(digits, end - digits);
        text.erase(last + 1, end - last - 1);
        return true;
    }
    return false;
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
        if (!CutIssueNumberOfPlainName(text, issue).has_value())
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
