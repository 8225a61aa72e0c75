/*
 * Moves the reader's options between memory and the settings file. Load clears the object, sweeps
 * up old temporary files, fills the options and records a baseline of them. Store reads the file
 * afresh, merges in what differs from the baseline, saves, and makes the result the next baseline,
 * so Load should run first. Failures caught on the way are logged, and the helpers at the top turn
 * them into a message that says what is wrong with the file.
 */
#include "common/ReaderOptionsFile.h"

#include "ReaderOptions.h"
#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "common/UserDialogs.h"
#include "VException.h"
#include "VIni.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ShowFailure(const QString& title, const QString& text) {
    UserDialogs::MessageRequest request;
    request.parent = nullptr;
    request.icon = QMessageBox::Critical;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    UserDialogs::ShowMessage(request);
}

// Texts keep their old translation context, so existing translations still apply.
void ShowSaveFailure() {
    ShowFailure(QCoreApplication::translate("DesktopComicUtilities", "Save"),
                QCoreApplication::translate("DesktopComicUtilities",
                                            "Failed to save personal settings. Continuing without saving."));
}

// A save refused for a reason the user can fix is told the first time only.
void TellSaveRefusedOnce(bool& told, const QString& text) {
    if (told)
        return;
    // Set before the dialog opens: its event loop can run another save while the message is still
    // up, and that save must find the flag set.
    told = true;
    ShowFailure(QCoreApplication::translate("DesktopComicUtilities", "Save"), text);
}

// Why the file could not be read, for the user.
QString Problem(const QByteArray& native) {
    // The first check that fits names the cause. stat follows links, so a link to a missing file
    // ends at once with the system's own text for that error.
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        return QCoreApplication::translate("ReaderOptionsFile", "it is a folder, not a file");
    // The size is given in whole megabytes, rounded down: 5767168 bytes, or 5.5 MB, would read as
    // 5.
    if (status.st_size > Velloran::VIni::MaximumFileBytes)
        return QCoreApplication::translate("ReaderOptionsFile", "it is %1 MB, far larger than any settings file").arg(status.st_size / (1024 * 1024));
    // AT_EACCESS asks with the effective user, the one an open is judged by; plain access() would
    // ask with the real one.
    if (::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) != 0) {
        if (status.st_uid != ::geteuid())
            return QCoreApplication::translate("ReaderOptionsFile", "it belongs to another user, who has not let you read it");
        return QCoreApplication::translate("ReaderOptionsFile", "you have no permission to read it");
    }
    return QCoreApplication::translate("ReaderOptionsFile", "its contents could not be read");
}

// Replacing the file only needs the folder writable; a file the user made read-only
// (or one of another user's that we may not write) is respected all the same.
bool ReadOnly(const QByteArray& native) {
    struct stat status;
    // A missing file does not count as read-only.
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The mode is tested apart from the access check because root passes the latter on any mode. A
    // file of mode 0444 gives 0444 & 0222 = 0 and is refused even to root; 0644 gives 0200, and
    // faccessat then decides for this user.
    return (status.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0;
}

// The state as it stands, over the file's other lines, to compare the next save against.
Velloran::VIni Snapshot(const Velloran::VIni& file, const Velloran::ReaderOptions& options) {
    // StoreState writes into a copy, so the caller's `file` stays as it was read.
    Velloran::VIni snapshot = file;
    options.StoreState(snapshot);
    return snapshot;
}

} // namespace

// The assignment also clears both told-once flags, so after a new load each refusal can be told
// again.
void ReaderOptionsFile::Load(Velloran::ReaderOptions& state) {
    *this = ReaderOptionsFile();
    RemoveStaleTemporaries(DesktopSettings::ConfigurationFolder());
    RemoveStaleTemporaries(QFileInfo(DesktopSettings().FileName()).absolutePath());

    const QString path = DesktopSettings::ConfigurationFilePath();
    const QByteArray native = QFile::encodeName(path);
    try {
        _status = LoadStatus::NoFile;
        // exists() follows links and is false for one whose target is gone. The link test sends
        // that case to the read as well, instead of taking the file as absent.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            Velloran::VIni ini(native.constData());
            state.LoadState(ini);
            _status = LoadStatus::Loaded;
            // Taken from the options after loading, so that only later changes differ from it.
            _baseline = Snapshot(ini, state);
            return;
        }
        // Nothing was read, so `state` is still what the caller passed in, and that becomes the
        // starting point for the next save.
        _baseline = Snapshot(Velloran::VIni(), state);
    } catch (const std::exception& failure) {
        qCWarning(settingsLog) << "Could not load" << path << ":" << failure.what();
        _status = LoadStatus::Unreadable;
        _problem = Problem(native);
        // The message below counts as the telling, so the first save refused for the same reason
        // stays silent.
        _toldUnreadable = true;
        ShowFailure(QCoreApplication::translate("DesktopComicUtilities", "Load"),
                    QCoreApplication::translate("ReaderOptionsFile", "Could not read the settings file\n%1\nbecause %2.\n\n"
                               "Default settings are used for now, and the file is left as it is: nothing "
                               "is written over it. Changes you make are kept while the program runs and "
                               "are saved once the file can be read again.\n\n"
                               "To get your settings back, make the file readable and writable by you "
                               "(for example with \"chmod u+rw\"), or move it aside to start afresh.")
                        .arg(QDir::toNativeSeparators(path), _problem));
        // LoadState may have thrown half-way, leaving some options from the file and some not;
        // this puts them all back to defaults. The baseline is then made of defaults too, so what
        // the user changes from here on is what a later save writes.
        state.Reinitialize();
        _baseline = Snapshot(Velloran::VIni(), state);
    }
}

void ReaderOptionsFile::Store(const Velloran::ReaderOptions& state) {
    const QString path = DesktopSettings::ConfigurationFilePath();
    const QByteArray native = QFile::encodeName(path);
    try {
        // Other windows on this folder (another login, a shared home) save under the same lock.
        QLockFile lock(path + QStringLiteral(".lock"));
        // A lock older than 30 seconds counts as abandoned and may be taken over; otherwise the
        // save waits up to 2 seconds for it.
        lock.setStaleLockTime(30000);
        // Without the lock the save still goes on. The fresh read below picks up whatever others
        // have saved by then.
        if (!lock.tryLock(2000))
            qCWarning(settingsLog) << "Saving" << path << "without its lock:" << lock.error();

        Velloran::VIni current;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            // The read has its own catch so that an unreadable file ends in a refusal with its
            // reason, while a failed merge or write goes to the outer catch.
            try {
                current = Velloran::VIni(native.constData());
            } catch (const Velloran::VException& failure) {
                qCWarning(settingsLog) << "Not writing over the unreadable" << path << ":" << failure.what();
                TellSaveRefusedOnce(_toldUnreadable,
                                    QCoreApplication::translate("ReaderOptionsFile", "Your settings were not saved: the settings file\n%1\ncannot be "
                                               "read because %2, so it is not written over.\n\n"
                                               "Your changes are kept while the program runs and are saved "
                                               "once the file can be read. Make it readable and writable by "
                                               "you, or move it aside.")
                                        .arg(QDir::toNativeSeparators(path), Problem(native)));
                // Both refusals leave `_baseline` alone, so the refused changes still count as
                // changes when a later save gets through.
                return;
            }
            if (ReadOnly(native)) {
                qCWarning(settingsLog) << "Not writing over the read-only" << path;
                TellSaveRefusedOnce(_toldReadOnly,
                                    QCoreApplication::translate("ReaderOptionsFile", "Your settings were not saved: the settings file\n%1\nis "
                                               "read-only.\n\nYour changes are kept while the program runs. "
                                               "To save them, make the file writable (for example with "
                                               "\"chmod u+w\") and change a setting again.")
                                        .arg(QDir::toNativeSeparators(path)));
                return;
            }
        }
        // Say this window loaded thumbnail size 100, another has since saved 200, and the user
        // here only turns border cropping on. `current` holds 200, the size here still equals the
        // baseline's 100, so the file ends with 200 and cropping on.
        state.MergeInto(current, _baseline);
        current.Save(native.constData());
        // Made from this window's own values: in the example above the baseline keeps size 100, so
        // the next save again leaves the other window's 200 alone. It comes after Save, so when
        // that throws, the old baseline stays and the changes are tried again.
        _baseline = Snapshot(current, state);
    } catch (const std::exception& failure) {
        qCWarning(settingsLog) << "Could not save" << path << ":" << failure.what();
        ShowSaveFailure();
    }
}

void ReaderOptionsFile::RemoveStaleTemporaries(const QString& folder) {
    // Both patterns are anchored at each end, so a file whose name merely contains such a part is
    // not touched. The captured group is the process number of the writer.
    static const QRegularExpression ownTemporary(QStringLiteral("^%1\\.tmp-(\\d+)-\\d+$")
                                                     .arg(QRegularExpression::escape(DesktopSettings::SettingsFileName)));
    static const QRegularExpression storeTemporary(
        QStringLiteral("^%1\\.conf\\.[A-Za-z0-9]{6}$").arg(DesktopSettings::ApplicationName));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        // Seconds since the last write. A time in the future gives a negative age, which neither
        // limit below takes as old.
        const qint64 age = file.lastModified().secsTo(now);
        bool stale = false;
        const QRegularExpressionMatch own = ownTemporary.match(file.fileName());
        if (own.hasMatch()) {
            // Its writer is gone; a day-old one belongs to a reused process number.
            const pid_t writer = static_cast<pid_t>(own.captured(1).toLongLong());
            // Signal 0 sends nothing and only asks whether the process exists. kill also fails
            // with EPERM for a live process of another user, so ESRCH alone means gone.
            stale = (::kill(writer, 0) != 0 && errno == ESRCH) || age > 24 * 3600;
        } else if (storeTemporary.match(file.fileName()).hasMatch()) {
            // The toolkit keeps its temporary file only for the moment of a write.
            stale = age > 10 * 60;
        }
        // A file that cannot be removed is passed over without a word and met again at the next
        // load.
        if (stale && QFile::remove(file.absoluteFilePath()))
            qCInfo(settingsLog) << "Removed the stale temporary file" << file.absoluteFilePath();
    }
}
