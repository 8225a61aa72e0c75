#pragma once

#include <QByteArray>
#include <QString>

// File names as the file system's bytes, carried in a QString without loss. Qt's
// own decodeName turns bytes that are not UTF-8 into U+FFFD, so such a comic could
// never be opened again; here each such byte becomes a lone surrogate U+DC80 +
// byte, which Encode turns back into that byte (the escape Python's file names use).
class NativePath {
public:
    static QString Decode(const QByteArray& bytes);
    static QString Decode(const std::string& bytes) { return Decode(QByteArray::fromStdString(bytes)); }
    static QByteArray Encode(const QString& path);
};
