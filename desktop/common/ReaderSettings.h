#pragma once

#include "ReaderOptions.h"
#include "common/ReaderOptionsFile.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <map>
#include <string>

// The reader's options in one typed object, made by the main window and handed to
// whatever needs them: the viewing options and libraries of Tessarine.ini (merge-saved
// through ReaderOptionsFile, so the file keeps its sections, keys and values) and the
// program switches kept in the toolkit's store. Every real change emits Changed once;
// views repaint on it. Lives on the interface thread: workers get the values they
// need (the page order) handed to them, never this object.
class ReaderSettings : public QObject {
    Q_OBJECT

public:
    enum class Option {
        DefaultFitMode,
        DefaultPageLayout,
        TwoPageMoveNumber,
        BackgroundColor,
        TwoPageDetectWide,
        ThumbnailSize,
        PageMemoryBudget,
        PageOrder,
        CropBorders,
        ContinuousGap,
        EnlargeSmallPages,
        Libraries,
        CheckVersionAtStartUp,
        ReopenComicsAtStart
    };
    Q_ENUM(Option)

    explicit ReaderSettings(QObject* parent = nullptr);

    // Reads Tessarine.ini into what is held (see ReaderOptionsFile::Load); Changed
    // follows for each option that differs from what was held before.
    void Load();
    // Merge-saves the file options; the program switches are written as they are set.
    void Store();
    ReaderOptionsFile::LoadStatus LastLoadStatus() const { return _file.LastLoadStatus(); }
    QString LastLoadProblem() const { return _file.LastLoadProblem(); }
    // The file options as plain values.
    const Velloran::ReaderOptions& Values() const { return _options; }
    // Back to the defaults (the program switches are left alone), with Changed.
    void Reset();

    Velloran::FitMode DefaultFitMode() const { return _options.DefaultFitMode(); }
    void SetDefaultFitMode(Velloran::FitMode mode);
    Velloran::PageLayout DefaultPageLayout() const { return _options.DefaultPageLayout(); }
    void SetDefaultPageLayout(Velloran::PageLayout layout);
    // Pages a turn moves in the two-page view: 1 or 2.
    int TwoPageMoveNumber() const { return _options.TwoPageMoveNumber(); }
    void SetTwoPageMoveNumber(int number);
    QColor BackgroundColor() const;
    // Stored as "#rrggbb"; an invalid colour is refused.
    void SetBackgroundColor(const QColor& color);
    bool TwoPageDetectWide() const { return _options.TwoPageAutodetectWidePage(); }
    void SetTwoPageDetectWide(bool detect);
    // 75 to 600.
    int ThumbnailSize() const { return _options.ThumbnailSize(); }
    void SetThumbnailSize(int size);
    long long PageMemoryBudget() const { return _options.PageMemoryBudget(); }
    void SetPageMemoryBudget(long long bytes);
    Velloran::PageOrder PageOrder() const { return _options.PageOrder(); }
    void SetPageOrder(Velloran::PageOrder order);
    bool CropBorders() const { return _options.CropBorders(); }
    void SetCropBorders(bool on);
    bool ContinuousGap() const { return _options.ContinuousGap(); }
    void SetContinuousGap(bool on);
    bool EnlargeSmallPages() const { return _options.EnlargeSmallPages(); }
    void SetEnlargeSmallPages(bool on);

    // Name to folder, ordered by name (UTF-8 both).
    std::map<std::string, std::string> LibraryDirectories() const { return _options.LibraryDirectories(); }
    // Throws ComicLibraryAlreadyExistsException when the name or the folder is there.
    void AddLibraryDirectory(const std::string& name, const std::string& directory);
    void RemoveLibraryDirectory(const std::string& name);

    bool CheckVersionAtStartUp() const;
    void SetCheckVersionAtStartUp(bool on);
    bool ReopenComicsAtStart() const;
    void SetReopenComicsAtStart(bool on);

signals:
    void Changed(ReaderSettings::Option option);

private:
    // Applies `change` to the options and emits Changed for each option it altered.
    template <typename Change> void Apply(Change change);

    Velloran::ReaderOptions _options;
    ReaderOptionsFile _file;
};
