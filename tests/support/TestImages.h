#pragma once

#include "TestArchive.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <string>
#include <vector>

namespace TestSupport {

// Encoded bytes of a width x height image filled with one colour.
QByteArray MakeImageBytes(int width, int height, const QColor& color, const char* format = "PNG");

struct ColorPage {
    std::string name;
    int width;
    int height;
    QColor color;
};

// Writes a CBZ whose pages are solid-colour PNGs, in the order given.
void WriteColorComic(const std::string& path, const std::vector<ColorPage>& pages);

inline std::string ToStdString(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

} // namespace TestSupport
