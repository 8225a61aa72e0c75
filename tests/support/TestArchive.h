#pragma once

#include <string>
#include <vector>

namespace TestSupport {

struct ArchiveEntry {
    std::string name;  // path inside the archive, '/' separated
    std::string bytes; // exact content
};

// Writes a ZIP with minizip, entries in the order given. Throws std::runtime_error.
void WriteZip(const std::string& path, const std::vector<ArchiveEntry>& entries, bool compress = true);

// Packs the entries with the real `rar` program (RAR 5). extraArgs go before the
// archive name, e.g. {"-s"} for solid, {"-m0"} stored, {"-hpsecret"} encrypted headers.
void WriteRar(const std::string& path, const std::vector<ArchiveEntry>& entries,
              const std::vector<std::string>& extraArgs = {});

// Packs the entries with an archiver from Debian: `command` up to the archive name,
// e.g. {"7zz", "a", "-bd"}, {"bsdtar", "-cf"} or {"zip", "-q", "-P", "secret"};
// the archive path and the entry names follow. Throws std::runtime_error.
void WriteWithTool(const std::string& path, const std::vector<ArchiveEntry>& entries,
                   const std::vector<std::string>& command);

// Runs a program with arguments (no shell) in a folder; returns its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& workingDirectory = "");

// Path of one of the shared RAR fixtures made elsewhere (read only); throws, failing
// the test with a message that names the missing file, when it is not there.
std::string FixturePath(const std::string& name);

} // namespace TestSupport
