/*
 * Lists and unpacks archive entries through libarchive. Both operations open a fresh handle with
 * the stored password and walk the headers from the start, so no position carries over between
 * calls. Reading takes the first entry whose name matches, with names built by the same helper as
 * for the listing. A failure while walking is reported as a locked or an unreadable archive,
 * depending on whether libarchive has seen encryption.
 */
#include "ArchiveComicFile.h"

#include "EncryptedComicException.h"
#include "FileException.h"
#include "FileFormatException.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace Velloran {

namespace {

struct ArchiveCloser {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveCloser>;

ArchiveHandle OpenArchive(const std::string& path, const std::string& password) {
    ArchiveHandle handle(archive_read_new());
    if (!handle)
        throw FileException("The archive could not be read.");
    // Filters and formats must be registered before the open, because libarchive picks among the
    // registered ones; the filters let a compressed tar through.
    archive_read_support_filter_all(handle.get());
    archive_read_support_format_7zip(handle.get());
    archive_read_support_format_tar(handle.get());
    archive_read_support_format_zip_seekable(handle.get());
    // libarchive refuses an empty passphrase, so none is added without a password.
    if (!password.empty())
        archive_read_add_passphrase(handle.get(), password.c_str());
    if (archive_read_open_filename(handle.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw FileException("The archive could not be read.");
    return handle;
}

std::string EntryName(archive_entry* entry) {
    // The UTF-8 form is null when the stored name cannot be converted; the raw bytes serve then,
    // and a nameless entry gives an empty string.
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    const char* raw = archive_entry_pathname(entry);
    return raw ? raw : "";
}

// Header read failures of an archive that announces encryption mean its
// directory is locked (7z with encrypted headers).
[[noreturn]] void ThrowListingFailure(archive* handle) {
    // Negative results mean that encryption is unknown or unsupported for the format, so only a
    // positive one counts.
    if (archive_read_has_encrypted_entries(handle) > 0)
        throw EncryptedComicException();
    throw FileException("The archive could not be read.");
}

} // namespace

ArchiveComicFile::ArchiveComicFile(const std::string& path) : ComicFile(path) {}

std::vector<std::string> ArchiveComicFile::GetFileList() const {
    ArchiveHandle handle = OpenArchive(FilePath(), Password());
    std::vector<std::string> entries;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // libarchive's codes fall with severity: an entry that comes with a mere warning is still
        // listed, anything worse ends the walk.
        if (status < ARCHIVE_WARN)
            ThrowListingFailure(handle.get());
        std::string name = EntryName(entry);
        // Tar keeps folders as entries with a trailing '/'; 7z without one.
        if (archive_entry_filetype(entry) == AE_IFDIR && (name.empty() || name.back() != '/'))
            name += '/';
        entries.push_back(name);
    }
    return entries;
}

void ArchiveComicFile::ReadFile(const char* name, VByteArray& out) const {
    const std::string wanted(name ? name : "");
    ArchiveHandle handle = OpenArchive(FilePath(), Password());
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_WARN)
            ThrowListingFailure(handle.get());
        if (EntryName(entry) != wanted)
            continue;

        // Kept for the read loop, where a failed read means a wrong password for an encrypted
        // entry and damage for a plain one.
        const bool encrypted = archive_entry_is_data_encrypted(entry);
        if (encrypted && !HasPassword())
            throw EncryptedComicException();
        // Archives may claim any size: refuse a page past the cap before reading it,
        // and while reading when the claim was missing or false.
        const char* const tooLarge = "The page is larger than a page may be.";
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaximumEntryBytes)
            throw FileFormatException(tooLarge);
        // Collected apart from `out`, which therefore keeps its old contents when a read throws
        // halfway.
        VByteArray bytes;
        char block[64 * 1024];
        for (;;) {
            const la_ssize_t read = archive_read_data(handle.get(), block, sizeof(block));
            if (read == 0)
                break;
            if (read < 0) {
                // libarchive reports a wrong password as a failed read of the data.
                if (encrypted)
                    throw EncryptedComicException("Wrong password.");
                throw FileException("The archive is corrupted.");
            }
            // Tested before the append, so the buffer never grows past the cap; a page of exactly
            // MaximumEntryBytes passes.
            if (bytes.Size() + read > MaximumEntryBytes)
                throw FileFormatException(tooLarge);
            bytes.Append(block, static_cast<long>(read));
        }
        out = bytes;
        return;
    }
}

} // namespace Velloran
