#pragma once

#include "VIni.h"

#include <QString>

namespace Velloran {
class ReaderOptions;
}

// Options and libraries in Tessarine.ini: read once at start-up, written after each
// change. A file that cannot be read is never written over: the session's changes
// stay in memory until it can be read again. Saves merge with what other windows
// saved meanwhile. Failures are told to the user, each kind once a session. One
// object per settings holder; it keeps the file as last loaded or stored.
class ReaderOptionsFile {
public:
    enum class LoadStatus {
        NotLoaded, // Load has not run
        NoFile,    // nothing to load: defaults
        Loaded,
        Unreadable // the file is there but could not be read: defaults, file kept
    };

    // Starts a session: removes temporary files left by killed saves, then loads the
    // file into `options`. On failure tells the user which file, why and what to do,
    // and goes on with defaults. A missing file keeps the defaults silently.
    void Load(Velloran::ReaderOptions& options);
    // Merges `options` into the file under a lock: only options changed and libraries
    // added or removed since the last load or save are written, over what the file
    // holds now. An unreadable or read-only file is left as it is.
    void Store(const Velloran::ReaderOptions& options);

    LoadStatus LastLoadStatus() const { return _status; }
    // Why the last load failed, in words for the user; empty when it did not.
    QString LastLoadProblem() const { return _problem; }

    // Removes `*.tmp-<pid>-<n>` files of Tessarine.ini whose writer is gone and
    // `Tessarine.conf.XXXXXX` files older than a few minutes, in `folder`.
    static void RemoveStaleTemporaries(const QString& folder);

private:
    LoadStatus _status = LoadStatus::NotLoaded;
    QString _problem;
    // The options as last loaded or stored, over the file's other lines: the next
    // save tells this holder's changes against it.
    Velloran::VIni _baseline;
    bool _toldUnreadable = false;
    bool _toldReadOnly = false;
};
