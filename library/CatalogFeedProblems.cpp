/*
 * Counts the feed entries that cannot be opened or lack a title, then words the counts as one
 * message. Entries go through Admit first and Message is asked afterwards; the counters are never
 * reset, so one object serves one feed.
 */
#include "CatalogFeedProblems.h"

namespace Velloran {

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

bool CatalogFeedProblems::Admit(CatalogEntry& entry, bool openable) {
    if (!openable) {
        // Returning here keeps an entry that is left out from also being counted as untitled.
        ++_unopenable;
        return false;
    }
    if (entry.title.empty()) {
        ++_untitled;
        entry.title = "Untitled";
    }
    return true;
}

std::string TrimmedText(const char* text) {
    if (!text)
        return {};
    const std::string value(text);
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // The last position is inclusive, hence the + 1: in "  a b\n" first is 2 and last is 4, giving
    // three characters, "a b".
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

std::string CatalogFeedProblems::Message(const std::string& damage, std::size_t shown) const {
    std::string message;
    if (!damage.empty()) {
        message = "The catalog feed is damaged (" + damage + ")";
        message += shown ? "; showing the " + Count(shown, "entry", "entries") + " before the damage." : "; nothing in it can be shown.";
    }
    if (_unopenable) {
        message += message.empty() ? "" : " ";
        message += Count(_unopenable, "entry was", "entries were") + " left out: no link to open.";
    }
    if (_untitled) {
        message += message.empty() ? "" : " ";
        message += Count(_untitled, "entry has", "entries have") + " no title.";
    }
    return message;
}

} // namespace Velloran
