#pragma once

#include <QString>

// The comic library (no toolkit) words its failures in English; this gives them in the
// user's language. The messages are listed in the source file so lupdate finds them.
class LibraryMessages {
public:
    LibraryMessages() = delete;

    // `message` as the library wrote it; one it does not know is shown as it is.
    static QString Translate(const char* message);
};
