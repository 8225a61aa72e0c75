#include "libraries/LibraryFolderLister.h"

#include "ComicFile.h"
#include "common/NativePath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Steps the listing thread hands over at once: waking the other thread per folder
// would cost more than listing it.
constexpr size_t StepsPerHandOver = 64;

} // namespace

LibraryFolderLister::LibraryFolderLister(std::shared_ptr<LibraryScanState> scan, std::function<void(const QString&)> hook)
    : _scan(std::move(scan)), _hook(std::move(hook)) {}

void LibraryFolderLister::Run(const QString& folder) {
    const QFileInfo root(folder);
    const QString canonical = root.canonicalFilePath();
    if (root.isDir() && !canonical.isEmpty()) {
        QSet<QString> ancestors{canonical};
        const QString path = QDir::cleanPath(folder);
        Emit(LibraryWalkStep{true, QString(), path, {}});
        Scan(AT_FDCWD, NativePath::Encode(path), path, canonical, ancestors);
    }
    LibraryScanBuilder::Hand(_scan, std::exchange(_steps, {}), true);
}

void LibraryFolderLister::Emit(LibraryWalkStep step) {
    _steps.push_back(std::move(step));
    if (_steps.size() >= StepsPerHandOver)
        LibraryScanBuilder::Hand(_scan, std::exchange(_steps, {}), false);
}

bool LibraryFolderLister::List(int folder, std::vector<LibraryListed>& folders, std::vector<LibraryListed>& comics) {
    _buffer.resize(64 * 1024);
    for (;;) {
        const ssize_t read = getdents64(folder, _buffer.data(), _buffer.size());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        for (ssize_t offset = 0; offset < read;) {
            const auto* entry = reinterpret_cast<const dirent64*>(_buffer.data() + offset);
            offset += entry->d_reclen;
            Classify(folder, entry->d_name, entry->d_type, folders, comics);
        }
    }
    const auto byName = [](const LibraryListed& a, const LibraryListed& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(comics.begin(), comics.end(), byName);
    return true;
}

void LibraryFolderLister::Classify(int folder, const char* name, unsigned char type,
                                   std::vector<LibraryListed>& folders, std::vector<LibraryListed>& comics) {
    if (name[0] == '.')
        return;
    bool isDir = type == DT_DIR;
    bool isFile = type == DT_REG;
    bool isLink = type == DT_LNK;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat target;
        if (fstatat(folder, name, &target, 0) != 0)
            return;
        isDir = S_ISDIR(target.st_mode);
        isFile = S_ISREG(target.st_mode);
        if (type == DT_UNKNOWN) {
            struct stat self;
            isLink = fstatat(folder, name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode);
        }
    }
    if (isFile) {
        const char* dot = std::strrchr(name, '.');
        const int comicType = Velloran::ComicFile::ClassifyFileExtension(dot ? dot + 1 : "");
        // Every kind the reader opens is listed: ZIP, RAR, 7z, tar and PDF.
        if (comicType != Velloran::ComicFile::ComicFileTypeUnknown)
            comics.push_back({NativePath::Decode(QByteArray::fromRawData(name, qsizetype(std::strlen(name)))), comicType, isLink});
    } else if (isDir) {
        folders.push_back({NativePath::Decode(QByteArray::fromRawData(name, qsizetype(std::strlen(name)))), 0, isLink});
    }
}

// Every folder entered is left again, also one that vanished or cannot be read:
// it lists nothing and so never shows. Folders are opened relative to their
// parent, which spares the system a walk of the whole path for each.
void LibraryFolderLister::Scan(int parent, const QByteArray& nativeName, const QString& directory,
                               const QString& canonical, QSet<QString>& ancestors) {
    if (_hook)
        _hook(directory);
    std::vector<LibraryListed> folders, comics;
    const int folder = Stopped() ? -1 : openat(parent, nativeName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || !List(folder, folders, comics)) {
        if (folder >= 0)
            close(folder);
        Emit(LibraryWalkStep{});
        return;
    }
    const QString prefix = directory.endsWith('/') ? directory : directory + '/';
    const QString canonicalPrefix = canonical.endsWith('/') ? canonical : canonical + '/';
    for (const LibraryListed& child : folders) {
        if (Stopped())
            break;
        const QString path = prefix + child.name;
        // Only a link can lead back to a folder being listed; resolving just
        // links keeps the walk from paying a full path resolution per folder.
        const QString childCanonical = child.link ? QFileInfo(path).canonicalFilePath() : canonicalPrefix + child.name;
        if (childCanonical.isEmpty() || ancestors.contains(childCanonical))
            continue;
        Emit(LibraryWalkStep{true, child.name, path, {}});
        ancestors.insert(childCanonical);
        Scan(folder, NativePath::Encode(child.name), path, childCanonical, ancestors);
        ancestors.remove(childCanonical);
    }
    close(folder);
    Emit(LibraryWalkStep{false, QString(), QString(), std::move(comics)});
}
