#include "libraries/LibraryShownName.h"

#include "ComicUtilities.h"

QString LibraryShownName::Of(const QString& fileName, std::string& buffer) {
    // A folder Vol.1 shows as Vol.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QStringView stem = QStringView(fileName).left(dot < 0 ? fileName.size() : dot);
    // Most names are plain ASCII: copied into a buffer kept for the whole walk,
    // they cost no conversion and no allocation before the cleaner.
    buffer.clear();
    for (const QChar c : stem) {
        if (c.unicode() >= 0x80) {
            buffer = stem.toUtf8().toStdString();
            break;
        }
        buffer.push_back(char(c.unicode()));
    }
    const std::string pretty = Velloran::ComicUtilities::GetPrettyComicName(buffer);
    return QString::fromUtf8(pretty.data(), qsizetype(pretty.size()));
}
