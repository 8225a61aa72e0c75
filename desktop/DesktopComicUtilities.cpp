/*
 * Gathers helpers for the desktop program: loading and saving the shared ComicState, turning raw
 * image bytes into pixmaps, and translating key presses into commands. Settings failures are
 * logged and shown to the user instead of being passed on, so the program continues with defaults
 * or without saving. Image decoding sets the reader's global memory limit before its first use.
 */
#include "DesktopComicUtilities.h"

#include "ComicState.h"
#include "DesktopLogging.h"
#include "DesktopSettings.h"
#include "KeyMap.h"
#include "UserDialogs.h"
#include "VException.h"
#include "VIni.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>

#include <mutex>

namespace {

// Both strings are looked up as translation sources, so callers pass the untranslated English
// text.
void ShowFailure(const char* title, const char* text) {
    UserDialogs::MessageRequest request;
    request.parent = nullptr;
    request.icon = QMessageBox::Critical;
    request.title = QCoreApplication::translate("DesktopComicUtilities", title);
    request.text = QCoreApplication::translate("DesktopComicUtilities", text);
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    UserDialogs::ShowMessage(request);
}

} // namespace

QString DesktopComicUtilities::FileConfigurationPath() { return DesktopSettings::ConfigurationFolder(); }

void DesktopComicUtilities::SetConfigurationPathOverride(const QString& folder) {
    DesktopSettings::SetConfigurationFolderOverride(folder);
}

void DesktopComicUtilities::LoadState() {
    Velloran::ComicState& state = Velloran::ComicState::State();
    try {
        const QString path = DesktopSettings::ConfigurationFilePath();
        // A missing file is normal on a first start and leaves the state untouched, without a
        // message.
        if (QFile::exists(path)) {
            Velloran::VIni ini(path.toUtf8().constData());
            state.LoadState(ini);
        }
    } catch (const std::exception& failure) {
        qCWarning(settingsLog) << "Could not load" << DesktopSettings::ConfigurationFilePath() << ":" << failure.what();
        ShowFailure("Load", "Failed to load personal settings. Using defaults.");
        // Loading may have stopped halfway, so values already taken over are discarded as well.
        state.Reinitialize();
    }
}

void DesktopComicUtilities::StoreState() {
    try {
        const QString path = DesktopSettings::ConfigurationFilePath();
        const QByteArray nativePath = path.toUtf8();
        std::unique_ptr<Velloran::VIni> ini;
        // The present file is read first and the state written into it, instead of starting from
        // an empty one. Only a VException leads to replacement; another exception reaches the
        // outer handler and the file is not saved.
        if (QFile::exists(path)) {
            try {
                ini = std::make_unique<Velloran::VIni>(nativePath.constData());
            } catch (const Velloran::VException& failure) {
                // An unreadable file is replaced by one holding only the state.
                qCWarning(settingsLog) << "Replacing the unreadable" << path << ":" << failure.what();
            }
        }
        if (!ini)
            ini = std::make_unique<Velloran::VIni>();
        Velloran::ComicState::State().StoreState(*ini);
        ini->Save(nativePath.constData());
    } catch (const std::exception& failure) {
        qCWarning(settingsLog) << "Could not save" << DesktopSettings::ConfigurationFilePath() << ":" << failure.what();
        ShowFailure("Save", "Failed to save personal settings. Continuing without saving.");
    }
}

// Picks black on light and white on dark colors by fixed thresholds. "#808080" gives black through
// its blue of 128, "#7F7F7F" gives white; a null or unknown name counts as black and gives white.
std::string DesktopComicUtilities::GetForegroundContrastColor(const char* colorName) {
    const QColor color = QColor::fromString(QString::fromUtf8(colorName ? colorName : ""));
    const int red = color.isValid() ? color.red() : 0;
    const int green = color.isValid() ? color.green() : 0;
    const int blue = color.isValid() ? color.blue() : 0;
    if (red > 128 || green > 128)
        return "#000000";
    return blue <= 127 ? "#FFFFFF" : "#000000";
}

void DesktopComicUtilities::ApplyImageAllocationLimit() {
    // The limit is global to the image reader; set it once so reader threads
    // never race on it.
    static std::once_flag applied;
    std::call_once(applied, [] { QImageReader::setAllocationLimit(ImageAllocationLimitMegabytes); });
}

// Returns a null pixmap for undecodable data. Sizes of zero or below keep the original size;
// otherwise the image is fitted inside the box, so 1000x2000 into 200x200 becomes 100x200.
QPixmap DesktopComicUtilities::ConvertRawImageToPixmap(Velloran::VByteArray& data, int width, int height) {
    ApplyImageAllocationLimit();
    QByteArray bytes(data.ConstData(), static_cast<qsizetype>(data.Size()));
    // The buffer only refers to the byte array and the reader to the buffer, so they must be
    // declared in this order.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoDetectImageFormat(true);
    QPixmap pixmap = QPixmap::fromImageReader(&reader);
    if (width > 0 && height > 0 && !pixmap.isNull())
        pixmap = pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

// Square images count as double pages too: 1500x1500 does, 1500x2000 does not.
bool DesktopComicUtilities::IsPixmapDoublePage(const QPixmap& pixmap) {
    return !pixmap.isNull() && pixmap.width() >= pixmap.height();
}

DesktopComicUtilities::KeyCommand DesktopComicUtilities::CheckKeyCombination(QKeyEvent* event) {
    if (!event)
        return None;
    qCDebug(keysLog).nospace() << "Analyzing key press with count " << event->count() << " and text \""
                               << qUtf8Printable(event->text()) << "\"...";
    // Compressed auto-repeat.
    if (event->count() != 1)
        return None;
    const QString id = KeyMap::CommandFor(KeyMap::LoadBindings(), event);
    qCDebug(keysLog).nospace() << "Key " << event->key() << " with modifiers " << event->modifiers().toInt()
                               << " is command " << (id.isEmpty() ? QStringLiteral("(none)") : id);
    const KeyMap::Command* command = KeyMap::Find(id);
    // An id that KeyMap does not know ends as None, which callers treat as a key to pass on.
    return command ? command->keyCommand : None;
}
