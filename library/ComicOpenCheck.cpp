/*
 * Runs a ladder of checks in which the first failure throws its own message and a plain return
 * means the file may be opened. The content is looked at last, once the path is known to be a
 * readable, non-empty regular file.
 */
#include "ComicOpenCheck.h"

#include "ArchiveSignature.h"
#include "ComicFile.h"
#include "ComicUtilities.h"
#include "FileException.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velloran {

void ComicOpenCheck::Check(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == EACCES)
            throw FileException("Permission denied.");
        throw FileException("The file no longer exists.");
    }
    // Must come before the open: opening a named pipe for reading would wait for a writer.
    if (!S_ISREG(status.st_mode))
        throw FileException("This is not a comic archive.");
    // Opened only to learn whether reading is allowed, then closed at once.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == EACCES || errno == EPERM)
            throw FileException("Permission denied.");
        throw FileException("The file could not be opened.");
    }
    ::close(descriptor);
    if (status.st_size == 0)
        throw FileException("The file is empty.");
    if (ArchiveSignature::Detect(path) != ArchiveSignature::Unknown)
        return;
    // Old tar archives carry no signature at all; trust their extension.
    if (ComicFile::ClassifyFileExtension(ComicUtilities::GetFileExtension(path.c_str()).c_str()) ==
        ComicFile::ComicFileTypeTar)
        return;
    throw FileException("This is not a comic archive.");
}

} // namespace Velloran
