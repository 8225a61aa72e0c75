#include "ComicUtilities.h"

#include "FileException.h"
#include "VUtilities.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <climits>
#include <fstream>

namespace Velloran {

void ComicUtilities::SaveComicList(const std::map<std::string, std::vector<std::string>>& list, const char* path) {
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open())
        throw FileException("The file could not be opened for write.");
    for (const auto& [title, names] : list) {
        out << title << '\n' << "=======================" << '\n';
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), string_compare_nocase);
        for (const auto& name : sorted)
            out << name << '\n';
        out << '\n';
    }
}

namespace {
std::string Number(const std::string& digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return std::to_string(INT_MAX);
    }
    return std::to_string(value);
}
} // namespace

std::string ComicUtilities::GetPrettyComicName(const std::string& name) {
    static const boost::regex issue(
        ".+[^-[:space:]]([[:space:]]*-?[[:space:]]+(?:i|I|Iss|ISS|iss|issue|Issue|ISSUE|#)?[[:space:]]?#?([[:digit:]]+))[[:space:]]*");
    static const boost::regex volume(
        ".+[^-[:space:]]([[:space:]]*-?[[:space:]]+(?:v|V|VO|vo|Vo|vol|Vol|VOL|volume|Volume|VOLUME|volume)#?[[:space:]]?#?([[:digit:]]+)).*");
    std::string text = name;
    std::string issueNumber;
    std::string volumeNumber;
    boost::smatch match;
    if (boost::regex_match(text, match, issue)) {
        issueNumber = match[2].str();
        text.erase(match.position(1), match.length(1));
    }
    if (boost::regex_match(text, match, volume)) {
        volumeNumber = match[2].str();
        text.erase(match.position(1), match.length(1));
    }
    if (!volumeNumber.empty())
        text += " V" + Number(volumeNumber);
    if (!issueNumber.empty())
        text += " #" + Number(issueNumber);
    return text;
}

} // namespace Velloran
