/*
 * Turns the XML text of a comic's information entry into plain fields, and joins some of them into
 * a display name. Parse reads direct children of the root through ChildText, which returns trimmed
 * copies, so the result stays valid after the XML document is gone. DisplayName works on the
 * fields alone.
 */
#include "ComicInfo.h"

#include <tinyxml2.h>

#include <cstdlib>

namespace Velloran {

namespace {

std::string Trimmed(const char* text) {
    if (!text)
        return {};
    std::string value(text);
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

// A missing child, an empty one and one holding only blanks all give the empty string; of several
// with the same name the first counts.
std::string ChildText(const tinyxml2::XMLElement* root, const char* name) {
    const tinyxml2::XMLElement* child = root->FirstChildElement(name);
    return child ? Trimmed(child->GetText()) : std::string();
}

} // namespace

bool ComicInfo::Parse(const std::string& xml, ComicInfo& info) {
    info = ComicInfo();
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("ComicInfo");
    if (!root)
        return false;

    ComicInfo parsed;
    parsed.title = ChildText(root, "Title");
    parsed.series = ChildText(root, "Series");
    parsed.number = ChildText(root, "Number");
    parsed.volume = ChildText(root, "Volume");
    parsed.writer = ChildText(root, "Writer");
    parsed.publisher = ChildText(root, "Publisher");
    // Text that is no number gives 0, and a value out of range, such as 12000, also becomes 0 for
    // unknown.
    const long year = std::strtol(ChildText(root, "Year").c_str(), nullptr, 10);
    parsed.year = year > 0 && year < 10000 ? static_cast<int>(year) : 0;
    const std::string manga = ChildText(root, "Manga");
    parsed.rightToLeft = manga == "YesAndRightToLeft";
    parsed.manga = manga == "Yes" || parsed.rightToLeft;
    const std::string count = ChildText(root, "PageCount");
    const long declared = std::strtol(count.c_str(), nullptr, 10);
    if (declared > 0 && declared < 100000)
        parsed.pageCount = static_cast<int>(declared);
    // Reached with 0 when the declared count was absent or refused, for example 250000; the Page
    // elements are counted instead.
    if (parsed.pageCount == 0) {
        if (const tinyxml2::XMLElement* pages = root->FirstChildElement("Pages")) {
            for (const tinyxml2::XMLElement* page = pages->FirstChildElement("Page"); page;
                 page = page->NextSiblingElement("Page"))
                ++parsed.pageCount;
        }
    }
    info = parsed;
    return true;
}

std::string ComicInfo::DisplayName() const {
    std::string name = series;
    if (!number.empty())
        name += (name.empty() ? "#" : " #") + number;
    // Separators appear only between parts that exist: without a series, number 7 and title Dawn
    // give "#7 – Dawn".
    if (!title.empty())
        name += name.empty() ? title : " \xe2\x80\x93 " + title;
    return name;
}

} // namespace Velloran
