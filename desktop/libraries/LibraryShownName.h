#pragma once

#include <QString>

#include <string>

// The name a comic or folder shows in the library: its file name without the last
// suffix, cleaned of issue and volume spellings.
class LibraryShownName {
public:
    // `buffer` is reused from call to call.
    static QString Of(const QString& fileName, std::string& buffer);
};
