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

bool IsPlainName(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the blanks that lead both patterns' numbers end: blanks, or blanks, a dash
// and blanks, with at least one blank after the dash or, without one, at all.
// npos when `from` starts no such run.
std::string::size_type SkipLeadingBlanks(const std::string& text, std::string::size_type from,
                                         std::string::size_type end) {
    std::string::size_type at = from;
    while (at < end && text[at] == ' ')
        ++at;
    const std::string::size_type blanks = at - from;
    if (at + 1 < end && text[at] == '-' && text[at + 1] == ' ') {
        ++at;
        while (at < end && text[at] == ' ')
            ++at;
    } else if (blanks == 0) {
        return std::string::npos;
    }
    return at;
}

// The position after the longest of `words` that starts at `at` in text[..end), or npos.
// Among the patterns' words no two can both be followed by what comes next (a mark,
// a blank or a digit), so the first that fits is the engine's choice.
template <size_t Count>
std::string::size_type AfterWord(const std::string& text, std::string::size_type at, std::string::size_type end,
                                 const char* const (&words)[Count]) {
    for (const char* word : words) {
        const std::string::size_type length = std::strlen(word);
        if (at + length <= end && text.compare(at, length, word) == 0)
            return at + length;
    }
    return std::string::npos;
}

// The two patterns by hand, for names of printable ASCII (nearly every file name),
// with the engine's results. The greedy lead of each pattern puts the match after
// the last character that may end the title (neither a blank nor a dash) from which
// the rest fits. Other names are left to the engine (nullopt).

// Issue: the number is the last run of digits before the trailing blanks; between
// the title and it come the leading blanks, an optional issue word, an optional blank
// and an optional #.
std::optional<bool> CutIssueNumberOfPlainName(std::string& text, std::string& number) {
    if (!IsPlainName(text))
        return std::nullopt;
    std::string::size_type end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    std::string::size_type digits = end;
    while (digits > 0 && IsDigit(text[digits - 1]))
        --digits;
    if (digits == end)
        return false;
    static const char* const words[] = {"issue", "Issue", "ISSUE", "Iss", "ISS", "iss", "i", "I", "#"};
    const auto fits = [&](std::string::size_type from) {
        const std::string::size_type at = SkipLeadingBlanks(text, from, digits);
        if (at == std::string::npos)
            return false;
        for (const std::string::size_type word : {AfterWord(text, at, digits, words), at}) {
            if (word == std::string::npos)
                continue;
            const std::string tail = text.substr(word, digits - word);
            if (tail.empty() || tail == " " || tail == "#" || tail == " #")
                return true;
        }
        return false;
    };
    for (std::string::size_type last = digits; last-- > 1;) {
        if (text[last] == ' ' || text[last] == '-' || !fits(last + 1))
            continue;
        number = text.substr(digits, end - digits);
        text.erase(last + 1, end - last - 1);
        return true;
    }
    return false;
}

// Volume: anywhere in the name, the leading blanks, a volume word, an optional #, an
// optional blank and an optional #, then the number; whatever follows it stays.
std::optional<bool> CutVolumeNumberOfPlainName(std::string& text, std::string& number) {
    if (!IsPlainName(text))
        return std::nullopt;
    static const char* const words[] = {"volume", "Volume", "VOLUME", "vol", "Vol", "VOL", "VO", "vo", "Vo", "v", "V"};
    const std::string::size_type end = text.size();
    for (std::string::size_type last = end; last-- > 1;) {
        if (text[last] == ' ' || text[last] == '-')
            continue;
        const std::string::size_type at = SkipLeadingBlanks(text, last + 1, end);
        if (at == std::string::npos)
            continue;
        std::string::size_type digits = AfterWord(text, at, end, words);
        if (digits == std::string::npos)
            continue;
        for (const char mark : {'#', ' ', '#'})
            if (digits < end && text[digits] == mark)
                ++digits;
        if (digits == end || !IsDigit(text[digits]))
            continue;
        std::string::size_type after = digits;
        while (after < end && IsDigit(text[after]))
            ++after;
        number = text.substr(digits, after - digits);
        text.erase(last + 1, after - last - 1);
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
        if (MayNameVolume(text, patterns.volume.getloc()) && !CutVolumeNumberOfPlainName(text, volume).has_value())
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
