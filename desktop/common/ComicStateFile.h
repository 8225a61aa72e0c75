#pragma once

// Options and libraries in Tessarine.ini: read once at start-up, written after each
// change. Failures are told to the user; the program goes on with what it has.
class ComicStateFile {
public:
    ComicStateFile() = delete;

    // Loads the file into the process-wide state; on failure tells the user and falls
    // back to defaults. A missing file keeps the defaults silently.
    static void Load();
    // Writes the process-wide state into the file, keeping whatever else the file
    // holds; on failure tells the user and keeps going.
    static void Store();
};
