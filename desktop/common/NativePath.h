#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// File names as the file system's bytes, carried in a QString without loss. Qt's
// own decodeName turns bytes that are not UTF-8 into U+FFFD, so such a comic could
// never be opened again; here each such byte becomes a lone surrogate U+DC80 +
// byte, which Encode turns back into that byte (the escape Python's file names use).
class NativePath {
public:
    static QString Decode(const QByteArray& bytes);
    static QString Decode(const std::string& bytes) { return Decode(QByteArray::fromStdString(bytes)); }
    static QByteArray Encode(const QString& path);
    static std::string EncodeToString(const QString& path) { return Encode(path).toStdString(); }

    // Whether the bytes name a regular file (after links): asked of the file system
    // with the bytes themselves, as QFileInfo cannot for names that are not UTF-8.
    static bool IsFile(const std::string& bytes);
    static bool IsFile(const QString& path) { return IsFile(EncodeToString(path)); }
    // The name with the working folder before it when relative, still in bytes.
    static std::string Absolute(const std::string& bytes);

    // For a text store (settings) that keeps only valid Unicode: names that are valid
    // UTF-8 stay as they are; any other is kept as a file URL of its percent-encoded
    // bytes, which StoredText reads back.
    static QString ToStoredText(const QString& path);
    static QString FromStoredText(const QString& stored);
};
