#pragma once

#include <QString>

#include <string>

class QWidget;

namespace Velloran {
class ComicInfo;
}

class ComicProbe {
public:
    // Lists a comic once before its tab opens: asks for its password where it needs
    // one and reads its ComicInfo.xml. False, with the reason in `failure`, when the
    // comic cannot be listed or the user gave up on the password.
    static bool Probe(QWidget* parent, const std::string& path, Velloran::ComicInfo& info, QString& failure);
};
