#pragma once

// The version shown to the user and compared with the version-check server's answer.
struct ProgramVersion {
    static constexpr const char* VersionString = "v1.40";
    static constexpr int VersionNumber = 16;
};
