/*
 * Builds archives for tests and locates ready-made ones. WriteZip writes its entries in this
 * process through minizip; WriteRar and WriteWithTool lay the files out in a staging folder and
 * run an external archiver inside it, so the names it stores are relative. An archive already at
 * the path is replaced. Failures are thrown, but RunProgram gives back a started program's failure
 * as its return value, which callers must check.
 */
#include "TestArchive.h"

#include "TempDir.h"

#include <minizip/zip.h>

#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

void WriteZip(const std::string& path, const std::vector<ArchiveEntry>& entries, bool compress) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create zip " + path);
    for (const ArchiveEntry& entry : entries) {
        zip_fileinfo info;
        // Zeroed, so no time from the clock gets into the archive.
        std::memset(&info, 0, sizeof(info));
        const int method = compress ? Z_DEFLATED : 0;
        const int level = compress ? Z_DEFAULT_COMPRESSION : 0;
        // The chain stops at the first step that fails. An empty entry skips the write but is
        // still opened and closed, so it appears in the archive.
        if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                  entry.bytes.size() >= 0xffffffffu) != ZIP_OK ||
            (!entry.bytes.empty() &&
             zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) != ZIP_OK) ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            // Releases the file handle before the throw.
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot write zip entry " + entry.name);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot close zip " + path);
}

int RunProgram(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    std::vector<char*> args;
    // These pointers reach into argv's strings, which outlive the call; the cast is there only
    // because the spawn interface takes char*.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The archivers chatter and may ask questions: give them no terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Only standard output is silenced; error messages still reach the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t pid = 0;
    // Searches the PATH and returns the error number itself. When the program is `env`, a missing
    // archiver does not fail here: env starts and exits with 127.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal gives -1, so it cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteRar(const std::string& path, const std::vector<ArchiveEntry>& entries,
              const std::vector<std::string>& extraArgs) {
    TempDir staging;
    // rar reads the names of the files it packs through the locale; under "C" it
    // would store UTF-8 names as escaped bytes.
    std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", "rar", "a", "-idq", "-y"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    // The archiver runs in the staging folder: a relative "out.rar" would be written there and
    // vanish with it.
    argv.push_back(std::filesystem::absolute(path).string());
    for (const ArchiveEntry& entry : entries) {
        WriteFileBytes(staging.File(entry.name), entry.bytes);
        argv.push_back(entry.name);
    }
    // The `a` command adds to an existing archive, so old entries would survive without this.
    std::filesystem::remove(path);
    const int status = RunProgram(argv, staging.Path());
    if (status != 0)
        throw std::runtime_error("rar failed with status " + std::to_string(status));
}

void WriteWithTool(const std::string& path, const std::vector<ArchiveEntry>& entries,
                   const std::vector<std::string>& command) {
    TempDir staging;
    std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8"};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(std::filesystem::absolute(path).string());
    for (const ArchiveEntry& entry : entries) {
        // A name such as "art/" becomes an empty folder, and the entry's bytes are ignored.
        if (!entry.name.empty() && entry.name.back() == '/')
            std::filesystem::create_directories(staging.File(entry.name));
        else
            WriteFileBytes(staging.File(entry.name), entry.bytes);
        argv.push_back(entry.name);
    }
    std::filesystem::remove(path);
    const int status = RunProgram(argv, staging.Path());
    if (status != 0)
        throw std::runtime_error(command.front() + " failed with status " + std::to_string(status));
}

std::string FixturePath(const std::string& name) {
    const std::string path = std::string(TESSARINE_FIXTURES_DIR) + "/" + name;
    // A folder of that name fails as well, not only a missing file.
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error("The shared RAR fixture " + path +
                                 " is missing: these tests read the fixtures in ../shared/fixtures/rar/ beside the "
                                 "project (see the README there).");
    return path;
}

} // namespace TestSupport
