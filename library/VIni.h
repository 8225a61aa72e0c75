#pragma once

#include <string>
#include <vector>

namespace Velloran {

// The program's INI store: the file as its list of lines. Lines it does not
// understand (comments, blanks, stray text) survive a load and save unchanged.
// Every lookup scans the lines from the first; there is no index to keep in step.
class VIni {
public:
    // No settings file of this program comes near this; a larger one is refused
    // on load, so a damaged or planted file cannot stall every later save.
    static constexpr long MaximumFileBytes = 4L * 1024 * 1024;

    VIni() = default;
    // Throws IOException when the file cannot be read or is past MaximumFileBytes.
    explicit VIni(const char* path);

    // Replaces the file as a whole: a failed save leaves the old file as it was.
    void Save(const char* path) const;

    std::vector<std::string> GetKeysForSection(const char* section) const;
    // Empty when the section has no such key.
    std::string GetValueForKey(const char* section, const char* key) const;
    // False (value untouched) when the key is missing or empty; otherwise the
    // leading decimal number of the text, 0 when there is none.
    bool GetValueForKeyCast(const char* section, const char* key, long& value) const;

    // Throws ArgumentException for a section or key a load could not find again
    // (see ValidateWritableNames). Line breaks and '%' in values are escaped.
    void SetKeyValueForSection(const char* section, const char* key, const char* value);
    void SetKeyValueForSection(const char* section, const char* key, long value);
    // Keeps a literal 0 or a plain int from being ambiguous between the two above.
    void SetKeyValueForSection(const char* section, const char* key, int value) {
        SetKeyValueForSection(section, key, static_cast<long>(value));
    }

    void RemoveKey(const char* section, const char* key);
    void RemoveAllKeys(const char* section);

    const std::vector<std::string>& Lines() const { return _lines; }

    // Throws ArgumentException for a name with '[' or ']'.
    static void ValidateSectionName(const char* section);
    // Throws ArgumentException for a name with '='.
    static void ValidateKeyValueName(const char* name);
    // Both of the above, and throws ArgumentException for line breaks in either, and
    // for a key with blanks at either end or starting with '#', ';' or '['.
    static void ValidateWritableNames(const char* section, const char* key);

    static std::string CreateSectionLine(const std::string& section);
    static std::string CreateKeyValueLine(const std::string& key, const std::string& value);

private:
    std::vector<std::string> _lines;
};

} // namespace Velloran
