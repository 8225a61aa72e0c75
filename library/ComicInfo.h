#pragma once

#include <string>

namespace Velloran {

// What a comic's ComicInfo.xml says about it. Only the fields the reader uses are
// kept; the page count is a hint and never replaces the pages actually listed.
class ComicInfo {
public:
    std::string title;
    std::string series;
    std::string number;
    std::string volume;
    std::string writer;
    std::string publisher;
    int year = 0;             // 0 unknown
    bool manga = false;       // Manga is Yes or YesAndRightToLeft
    int pageCount = 0;        // PageCount, else the number of <Page> elements; 0 unknown
    bool rightToLeft = false; // Manga is YesAndRightToLeft

    // False for malformed XML or a document without a ComicInfo root; `info` is then
    // left empty.
    static bool Parse(const std::string& xml, ComicInfo& info);

    // "Series #Number – Title" with the parts that exist; empty when none do.
    std::string DisplayName() const;
};

} // namespace Velloran
