#pragma once

#include <string>

// The text colour that reads on a background colour.
class ContrastColor {
public:
    ContrastColor() = delete;

    // "#000000" or "#FFFFFF" for a colour name; a name that does not parse counts as black.
    static std::string ForegroundFor(const char* colorName);
};
