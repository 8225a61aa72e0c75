#pragma once

#include "ReaderOptions.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// What is remembered of one comic between sessions: the page last shown and how it was
// viewed. Stored in the settings store under a key made from the full path, escaped so
// that no two paths share it; pages remembered under the older folded key are still read.
class ComicMemory {
public:
    struct View {
        int page = 0;
        Velloran::FitMode state = Velloran::FitModeScaled;
        Velloran::PageLayout view = Velloran::PageLayoutOnePage;
        bool rightToLeft = false;
        bool spreadOffset = false;
        qint64 offset = 0;  // rows of the page above the window's top, continuous view
        int rotation = 0;   // clockwise degrees, a multiple of 90
        bool layoutChosen = false; // a layout was stored for the comic
    };

    explicit ComicMemory(std::string path);

    // A comic never seen before gets page 0 and the defaults handed in (the options').
    View Read(Velloran::FitMode defaultFit = Velloran::FitModeScaled,
              Velloran::PageLayout defaultLayout = Velloran::PageLayoutOnePage) const;
    // Whether a view was stored for this comic (not just a page from older versions).
    bool HasView() const;
    void WritePage(int page) const;
    void WritePlace(int page, qint64 offset) const;
    void WriteView(const View& view) const;

    // Every remembered page, read from the store in one pass, for a library scan that
    // looks up thousands of comics.
    struct RememberedPages {
        QHash<QString, int> byPath;
        QHash<QString, int> byLegacyKey; // the older folded keys, without their group
        // The page Read() would give, or none when the comic was never opened.
        std::optional<int> PageOf(const QString& path) const;
    };
    static RememberedPages ReadAllPages();

    // Hears every page written, so that the library index learns it too (one at a time).
    using PageObserver = std::function<void(const std::string& path, int page)>;
    static void SetPageObserver(PageObserver observer);

    QString Key() const;
    // The older key, which folds blanks, "/" and "\" into "_".
    QString LegacyKey() const;

private:
    std::string _path;
};
