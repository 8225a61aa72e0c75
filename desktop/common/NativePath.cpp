/*
 * Converts between file names as raw bytes and QString, giving each byte that is not part of valid
 * UTF-8 a code unit of its own. Decode copies valid runs and escapes the bytes between them;
 * Encode reverses this. The stored-text pair builds on both to put such names into settings as
 * percent-encoded text, while IsFile and Absolute work on the bytes directly.
 */
#include "common/NativePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

// Length of the valid UTF-8 sequence at `at`, 0 when none starts there.
int ValidSequence(const unsigned char* data, qsizetype at, qsizetype size) {
    const unsigned char lead = data[at];
    int length = 0;
    char32_t lowest = 0;
    // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 lie beyond U+10FFFF, so
    // both count as invalid.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > size)
        return 0;
    // Keeps the payload bits of the lead: for E2 82 AC the mask is 0x0f, giving 2, then 0x82, then
    // 0x20AC.
    char32_t code = lead & (0x3f >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((data[at + i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (data[at + i] & 0x3f);
    }
    // Surrogates must be refused: ED B3 A9 would otherwise decode to U+DCE9, the same unit that
    // stands for the single byte E9.
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    return code < lowest || code > 0x10ffff || surrogate ? 0 : length;
}

} // namespace

QString NativePath::Decode(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    // Most names are valid UTF-8 throughout: decoded in one go.
    for (qsizetype i = 0; i < size;) {
        const int length = data[i] < 0x80 ? 1 : ValidSequence(data, i, size);
        if (length == 0)
            break;
        i += length;
        if (i == size)
            return QString::fromUtf8(bytes);
    }
    if (size == 0)
        return QString();
    QString text;
    text.reserve(size);
    while (at < size) {
        qsizetype run = at;
        while (run < size) {
            if (data[run] < 0x80) {
                ++run;
                continue;
            }
            const int length = ValidSequence(data, run, size);
            if (length == 0)
                break;
            run += length;
        }
        text += QString::fromUtf8(bytes.constData() + at, run - at);
        // Only bytes from 0x80 up get here, so the unit lies in U+DC80 to U+DCFF: E9 becomes
        // U+DCE9.
        if (run < size)
            text += QChar(char16_t(0xdc00 + data[run]));
        at = run + 1;
    }
    return text;
}

QByteArray NativePath::Encode(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path.at(i).unicode();
        // A unit in this range after a high surrogate is half of a real character, such as D83D
        // DCE9 for U+1F4E9, and must not be cut out as a byte.
        const bool escaped = unit >= 0xdc80 && unit <= 0xdcff && (i == 0 || !path.at(i - 1).isHighSurrogate());
        if (!escaped)
            continue;
        bytes += QStringView(path).mid(start, i - start).toUtf8();
        bytes += char(unit - 0xdc00);
        start = i + 1;
    }
    bytes += QStringView(path).mid(start).toUtf8();
    return bytes;
}

bool NativePath::IsFile(const std::string& bytes) {
    struct stat status {};
    return !bytes.empty() && ::stat(bytes.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string NativePath::Absolute(const std::string& bytes) {
    if (bytes.empty() || bytes.front() == '/')
        return bytes;
    char folder[PATH_MAX];
    // Without a working folder the name is returned still relative.
    if (!::getcwd(folder, sizeof folder))
        return bytes;
    std::string absolute(folder);
    // The root folder already ends in "/", so none is added there.
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + bytes;
}

namespace {

const QString StoredPrefix = QStringLiteral("file://");

// Encode and toUtf8 differ only over escape units, so a difference means the name holds at least
// one.
bool Escaped(const QString& path) { return NativePath::Encode(path) != path.toUtf8(); }

} // namespace

QString NativePath::ToStoredText(const QString& path) {
    // A name that is itself a file URL's text is kept the same way, so it reads back whole.
    if (!Escaped(path) && !path.startsWith(StoredPrefix))
        return path;
    return StoredPrefix + QString::fromLatin1(Encode(path).toPercentEncoding("/"));
}

QString NativePath::FromStoredText(const QString& stored) {
    if (!stored.startsWith(StoredPrefix))
        return stored;
    return Decode(QByteArray::fromPercentEncoding(stored.mid(StoredPrefix.size()).toLatin1()));
}
