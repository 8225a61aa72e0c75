/*
 * Picks black text once one colour channel is bright enough, otherwise white.
 */
#include "common/ContrastColor.h"

#include <QColor>
#include <QString>

std::string ContrastColor::ForegroundFor(const char* colorName) {
    const QColor color = QColor::fromString(QString::fromUtf8(colorName ? colorName : ""));
    const int red = color.isValid() ? color.red() : 0;
    const int green = color.isValid() ? color.green() : 0;
    const int blue = color.isValid() ? color.blue() : 0;
    // #808000 has both at exactly 128, so it goes on and gets white.
    if (red > 128 || green > 128)
        return "#000000";
    return blue <= 127 ? "#FFFFFF" : "#000000";
}
