#include "VIni.h"

#include "ArgumentException.h"
#include "IOException.h"
#include "VUtilities.h"

#include <boost/algorithm/string/trim.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <locale>
#include <sys/stat.h>
#include <unistd.h>

namespace Velloran {

namespace {

const char* const ReadFailure = "The file could not be opened for read.";
const char* const WriteFailure = "The file could not be opened for write.";
const char* const TooLarge = "The file is too large to be a settings file.";
// Line breaks and '%' itself are written as these tokens. Older files escaped only
// the line breaks, so a lone '%' still reads as itself.
const std::string EscapedLineFeed = "%%n%%";
const std::string EscapedCarriageReturn = "%%r%%";
const std::string EscapedPercent = "%%p%%";
const char* const Utf8ByteOrderMark = "\xEF\xBB\xBF";

std::string Escaped(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\n')
            escaped += EscapedLineFeed;
        else if (c == '\r')
            escaped += EscapedCarriageReturn;
        else if (c == '%')
            escaped += EscapedPercent;
        else
            escaped += c;
    }
    return escaped;
}

// One pass from the left, so text a token produced is never read again.
std::string Unescaped(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '%' && value.size() - i >= 5 && value.compare(i, 2, "%%") == 0 &&
            value.compare(i + 3, 2, "%%") == 0) {
            const char code = value[i + 2];
            if (code == 'n' || code == 'r' || code == 'p') {
                plain += code == 'n' ? '\n' : code == 'r' ? '\r' : '%';
                i += 5;
                continue;
            }
        }
        plain += value[i++];
    }
    return plain;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool ParseSectionLine(const std::string& line, std::string* name) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    *name = line.substr(1, line.size() - 2);
    return true;
}

bool ParseKeyLine(const std::string& line, std::string* key, std::string* value) {
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[')
        return false;
    const std::string::size_type equal = line.find('=');
    if (equal == std::string::npos)
        return false;
    *key = boost::algorithm::trim_copy(line.substr(0, equal));
    if (value) {
        *value = boost::algorithm::trim_copy(line.substr(equal + 1));
        if (value->size() >= 2 && value->front() == '"' && value->back() == '"')
            *value = value->substr(1, value->size() - 2);
    }
    return true;
}

// The loader trims values and strips one pair of enclosing quotes, so a value
// that would lose either is written between quotes; every other value is
// written bare, as readers of older files expect.
std::string QuoteIfTrimmed(const std::string& value) {
    if (value.empty())
        return value;
    const std::locale locale;
    const bool padded = std::isspace(value.front(), locale) || std::isspace(value.back(), locale);
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return padded || quoted ? '"' + value + '"' : value;
}

// Calls visit(index, key, value) for every key line of the section, in order,
// until it returns false.
template <typename Visitor>
void ForEachKeyLine(const std::vector<std::string>& lines, const std::string& section, bool wantValue,
                    Visitor visit) {
    bool inSection = false;
    std::string name, key, value;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (ParseSectionLine(lines[i], &name)) {
            inSection = name == section;
            continue;
        }
        if (inSection && ParseKeyLine(lines[i], &key, wantValue ? &value : nullptr) && !visit(i, key, value))
            return;
    }
}

void WriteAll(int descriptor, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw IOException(WriteFailure);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string ResolveTarget(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Creates a fresh file beside the target, so the final rename stays within one file system.
int CreateTemporaryBeside(const std::string& target, std::string* temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporaryPath = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int descriptor = ::open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

void SyncFolderOf(const std::string& target) {
    const std::string::size_type slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

VIni::VIni(const char* path) {
    // A folder opens like a file here but reads as empty; it is no settings file.
    struct stat status;
    if (path && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode))
        throw IOException(ReadFailure);
    if (path && ::stat(path, &status) == 0 && status.st_size > MaximumFileBytes)
        throw IOException(TooLarge);
    std::ifstream stream;
    VUtilities::Openfstream(stream, path ? path : "", std::ios_base::in | std::ios_base::binary);
    if (!stream.is_open())
        throw IOException(ReadFailure);
    // The file may have grown since the check; read one byte past the limit to tell.
    std::string text(static_cast<std::size_t>(MaximumFileBytes) + 1, '\0');
    stream.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(stream.gcount()));
    if (text.size() > static_cast<std::size_t>(MaximumFileBytes))
        throw IOException(TooLarge);
    if (stream.bad())
        throw IOException(ReadFailure);
    stream.close();

    // Editors may start the file with a byte-order mark; it is no part of the first line.
    const std::size_t start = text.compare(0, 3, Utf8ByteOrderMark) == 0 ? 3 : 0;

    // LF, CR, CR LF and LF CR each end one line, so files from any system load alike.
    std::string current;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            current += c;
            continue;
        }
        _lines.push_back(boost::algorithm::trim_copy(current));
        current.clear();
        const char partner = c == '\n' ? '\r' : '\n';
        if (i + 1 < text.size() && text[i + 1] == partner)
            ++i;
    }
    if (!current.empty())
        _lines.push_back(boost::algorithm::trim_copy(current));
}

void VIni::Save(const char* path) const {
    std::string content;
    for (const std::string& line : _lines) {
        content += line;
        content += '\n';
    }

    // Write a complete new file and swap it in, so a full disk or a crash never
    // leaves a truncated settings file behind.
    if (!path || !*path)
        throw IOException(WriteFailure);
    const std::string target = ResolveTarget(path);
    std::string temporaryPath;
    const int descriptor = CreateTemporaryBeside(target, &temporaryPath);
    if (descriptor < 0)
        throw IOException(WriteFailure);
    {
        // A write that fails leaves no stray temporary file behind.
        struct DiscardUnlessKept {
            int descriptor;
            const std::string& path;
            bool kept = false;
            ~DiscardUnlessKept() {
                if (!kept) {
                    ::close(descriptor);
                    ::unlink(path.c_str());
                }
            }
        } temporary{descriptor, temporaryPath};
        struct stat existing;
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(descriptor, existing.st_mode & 07777);
        WriteAll(descriptor, content);
        if (::fsync(descriptor) != 0)
            throw IOException(WriteFailure);
        temporary.kept = true;
    }
    if (::close(descriptor) != 0 || ::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        throw IOException(WriteFailure);
    }
    SyncFolderOf(target);
}

std::vector<std::string> VIni::GetKeysForSection(const char* section) const {
    ValidateSectionName(section);
    std::vector<std::string> keys;
    ForEachKeyLine(_lines, section, false, [&keys](std::size_t, const std::string& key, const std::string&) {
        keys.push_back(key);
        return true;
    });
    return keys;
}

std::string VIni::GetValueForKey(const char* section, const char* key) const {
    ValidateSectionName(section);
    ValidateKeyValueName(key);
    std::string found;
    ForEachKeyLine(_lines, section, true,
                   [&found, key](std::size_t, const std::string& lineKey, const std::string& value) {
                       if (lineKey != key)
                           return true;
                       found = value;
                       return false;
                   });
    return Unescaped(found);
}

bool VIni::GetValueForKeyCast(const char* section, const char* key, long& value) const {
    const std::string text = GetValueForKey(section, key);
    if (text.empty())
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

void VIni::SetKeyValueForSection(const char* section, const char* key, const char* value) {
    ValidateWritableNames(section, key);
    // Values may hold '=': the loader splits at the first one, and folder names
    // with '=' are legal.
    const std::string keyLine = CreateKeyValueLine(key, QuoteIfTrimmed(Escaped(value ? value : "")));

    bool remembered = false;
    std::size_t rememberedHeader = 0;
    std::string name, lineKey;
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        if (ParseSectionLine(_lines[i], &name)) {
            if (name == section) {
                remembered = true;
                rememberedHeader = i;
            } else if (remembered) {
                _lines.insert(_lines.begin() + static_cast<std::ptrdiff_t>(rememberedHeader + 1), keyLine);
                return;
            }
            continue;
        }
        if (remembered && ParseKeyLine(_lines[i], &lineKey, nullptr) && lineKey == key) {
            _lines[i] = keyLine;
            return;
        }
    }
    if (!remembered)
        _lines.push_back(CreateSectionLine(section));
    _lines.push_back(keyLine);
}

void VIni::SetKeyValueForSection(const char* section, const char* key, long value) {
    SetKeyValueForSection(section, key, std::to_string(value).c_str());
}

void VIni::RemoveKey(const char* section, const char* key) {
    ValidateSectionName(section);
    ValidateKeyValueName(key);
    bool found = false;
    std::size_t index = 0;
    ForEachKeyLine(_lines, section, false, [&](std::size_t i, const std::string& lineKey, const std::string&) {
        if (lineKey != key)
            return true;
        found = true;
        index = i;
        return false;
    });
    if (found)
        _lines.erase(_lines.begin() + static_cast<std::ptrdiff_t>(index));
}

void VIni::RemoveAllKeys(const char* section) {
    for (const std::string& key : GetKeysForSection(section))
        RemoveKey(section, key.c_str());
}

void VIni::ValidateSectionName(const char* section) {
    const std::string name(section ? section : "");
    if (name.find_first_of("[]") != std::string::npos)
        throw ArgumentException("The section cannot contain brackets.");
}

void VIni::ValidateKeyValueName(const char* name) {
    const std::string text(name ? name : "");
    if (text.find('=') != std::string::npos)
        throw ArgumentException("The name cannot contain equal sign.");
}

void VIni::ValidateWritableNames(const char* section, const char* key) {
    ValidateSectionName(section);
    ValidateKeyValueName(key);
    const std::string sectionName(section ? section : "");
    if (HasLineBreak(sectionName))
        throw ArgumentException("The section cannot contain line breaks.");
    const std::string keyName(key ? key : "");
    if (HasLineBreak(keyName))
        throw ArgumentException("The name cannot contain line breaks.");
    // The loader trims keys and takes lines starting with these for comments or headers.
    const std::locale locale;
    if (!keyName.empty() && (std::isspace(keyName.front(), locale) || std::isspace(keyName.back(), locale)))
        throw ArgumentException("The name cannot start or end with blanks.");
    if (!keyName.empty() && (keyName[0] == '#' || keyName[0] == ';' || keyName[0] == '['))
        throw ArgumentException("The name cannot start with '#', ';' or '['.");
}

std::string VIni::CreateSectionLine(const std::string& section) { return "[" + section + "]"; }

std::string VIni::CreateKeyValueLine(const std::string& key, const std::string& value) { return key + "=" + value; }

} // namespace Velloran
