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

// A scan-like JPEG page (quality 85): gradients, shapes and grain, so its size and decode
// cost are those of a real comic page. The seed varies the picture.
QByteArray MakeScanLikePage(int seed, int width, int height);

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
