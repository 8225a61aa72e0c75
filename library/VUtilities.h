#pragma once

#include <fstream>
#include <string>

namespace Velloran {

class VUtilities {
public:
    VUtilities() = delete;

    // Each character lowered with the global locale's lowering (plain ASCII lowering in
    // the default locale): how extensions and entry names are matched.
    static std::string Lowered(const std::string& text);

    // Lowers both strings byte by byte, then compares like std::string::compare.
    static int CaseInsensitiveCompare(const std::string& first, const std::string& second);

    // Never throws: on failure the stream's fail state is set and it stays closed.
    static void Openfstream(std::fstream& stream, const std::string& path, std::ios_base::openmode mode);
    static void Openfstream(std::ifstream& stream, const std::string& path, std::ios_base::openmode mode);
    static void Openfstream(std::ofstream& stream, const std::string& path, std::ios_base::openmode mode);
};

} // namespace Velloran

// Ordering predicate for names that ignores letter case (used to sort exported lists).
bool string_compare_nocase(const std::string& first, const std::string& second);
