#pragma once

// Ways to make a save fail on purpose, for tests that check nothing is lost.

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// While alive, a write that would grow any file of this process past `bytes`
// fails as on a full disk (works for every user, root included).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_previous);
        _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _previous{};
    void (*_previousHandler)(int) = SIG_DFL;
};

// While alive, the folder cannot be written by this process. Root ignores
// permissions, so as root the effective user becomes "nobody" for the time.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder) : _folder(folder) {
        struct stat status {};
        stat(_folder.c_str(), &status);
        _previousMode = status.st_mode & 07777;
        chmod(_folder.c_str(), 0555);
        if (geteuid() == 0)
            _droppedRoot = seteuid(65534) == 0;
    }
    ~UnwritableFolder() {
        if (_droppedRoot)
            (void)seteuid(0);
        chmod(_folder.c_str(), _previousMode);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::string _folder;
    mode_t _previousMode = 0700;
    bool _droppedRoot = false;
};

} // namespace TestSupport
