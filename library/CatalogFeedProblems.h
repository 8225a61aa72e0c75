#pragma once

#include "CatalogFeed.h"

#include <cstddef>
#include <string>

namespace Velloran {

// Tallies what a parser had to leave out of a feed, so the user gets one message
// for the whole feed instead of one per entry.
class CatalogFeedProblems {
public:
    // Counts what the entry lacks and whether it can be shown at all; a missing title
    // becomes "Untitled".
    bool Admit(CatalogEntry& entry, bool openable);

    // Empty when nothing was wrong. `damage` describes why the document itself could
    // not be read whole; `shown` is the number of entries kept.
    std::string Message(const std::string& damage, std::size_t shown) const;

private:
    std::size_t _untitled = 0;
    std::size_t _unopenable = 0;
};

// Text without the white space around it; empty for null.
std::string TrimmedText(const char* text);

} // namespace Velloran
