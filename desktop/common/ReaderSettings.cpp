/*
 * Holds the options in memory and tells listeners which of them really changed. Changes to the
 * file options go through Apply, which compares the options before and after and emits Changed for
 * those that differ. The setters alter memory only, and the file follows when Store is called. The
 * two start-up switches take another way: they are read from and written to DesktopSettings on
 * each call and emit Changed themselves.
 */
#include "common/ReaderSettings.h"

#include "common/DesktopSettings.h"

#include <initializer_list>

namespace {

using Option = ReaderSettings::Option;
using Velloran::ReaderOptions;

// A new file option needs a case here and an entry in FileOptions. Without the case it falls to
// the default, counts as unchanged, and its changes are never announced.
bool Same(Option option, const ReaderOptions& a, const ReaderOptions& b) {
    switch (option) {
    case Option::DefaultFitMode:
        return a.DefaultFitMode() == b.DefaultFitMode();
    case Option::DefaultPageLayout:
        return a.DefaultPageLayout() == b.DefaultPageLayout();
    case Option::TwoPageMoveNumber:
        return a.TwoPageMoveNumber() == b.TwoPageMoveNumber();
    case Option::BackgroundColor:
        // "#FFFFFF" in a file and "#ffffff" from the dialog are one colour.
        return QColor(QString::fromStdString(a.BackgroundColor())) == QColor(QString::fromStdString(b.BackgroundColor()));
    case Option::TwoPageDetectWide:
        return a.TwoPageAutodetectWidePage() == b.TwoPageAutodetectWidePage();
    case Option::ThumbnailSize:
        return a.ThumbnailSize() == b.ThumbnailSize();
    case Option::PageMemoryBudget:
        return a.PageMemoryBudget() == b.PageMemoryBudget();
    case Option::PageOrder:
        return a.PageOrder() == b.PageOrder();
    case Option::CropBorders:
        return a.CropBorders() == b.CropBorders();
    case Option::ContinuousGap:
        return a.ContinuousGap() == b.ContinuousGap();
    case Option::EnlargeSmallPages:
        return a.EnlargeSmallPages() == b.EnlargeSmallPages();
    case Option::Libraries:
        return a.LibraryDirectories() == b.LibraryDirectories();
    default:
        return true;
    }
}

// Also the order in which the signals go out when one change alters several options, as a load or
// reset can. The start-up switches are left out because their setters emit on their own.
constexpr std::initializer_list<Option> FileOptions = {
    Option::DefaultFitMode, Option::DefaultPageLayout, Option::TwoPageMoveNumber, Option::BackgroundColor,
    Option::TwoPageDetectWide, Option::ThumbnailSize, Option::PageMemoryBudget, Option::PageOrder,
    Option::CropBorders, Option::ContinuousGap, Option::EnlargeSmallPages, Option::Libraries};

} // namespace

ReaderSettings::ReaderSettings(QObject* parent) : QObject(parent) {}

// The change is finished before the first signal, so a listener never sees it half done. If
// `change` throws, as adding a library can, the loop is not reached and nothing is emitted.
template <typename Change> void ReaderSettings::Apply(Change change) {
    const ReaderOptions before = _options;
    change(_options);
    for (Option option : FileOptions) {
        // Compares what the options hold, not what was asked for. Going from thumbnail size 100 to
        // 200 emits one signal; setting 100 again emits none.
        if (!Same(option, before, _options))
            emit Changed(option);
    }
}

void ReaderSettings::Load() {
    // Any message about a failed load is shown inside this call, before listeners hear of the
    // options that fell back to defaults.
    Apply([this](ReaderOptions& options) { _file.Load(options); });
}

// What other windows saved is merged into the file but not into `_options`, so no Changed follows;
// another Load brings it in.
void ReaderSettings::Store() { _file.Store(_options); }

void ReaderSettings::Reset() {
    // Only memory is reset here; the file keeps its values until the next Store.
    Apply([](ReaderOptions& options) { options.Reinitialize(); });
}

void ReaderSettings::SetDefaultFitMode(Velloran::FitMode mode) {
    Apply([mode](ReaderOptions& options) { options.SetDefaultFitMode(mode); });
}

void ReaderSettings::SetDefaultPageLayout(Velloran::PageLayout layout) {
    Apply([layout](ReaderOptions& options) { options.SetDefaultPageLayout(layout); });
}

void ReaderSettings::SetTwoPageMoveNumber(int number) {
    Apply([number](ReaderOptions& options) { options.SetTwoPageMoveNumber(number); });
}

// A text that Qt cannot read as a colour comes back as an invalid QColor.
QColor ReaderSettings::BackgroundColor() const { return QColor(QString::fromStdString(_options.BackgroundColor())); }

void ReaderSettings::SetBackgroundColor(const QColor& color) {
    // The same colour keeps its spelling, so a file's "#FFFFFF" is not rewritten.
    if (!color.isValid() || color == BackgroundColor())
        return;
    // name() leaves out the alpha, so a half-transparent #102030 is stored as plain "#102030". The
    // temporary byte array lives to the end of the statement, which keeps the pointer good during
    // the call.
    Apply([&color](ReaderOptions& options) { options.SetBackgroundColor(color.name().toLatin1().constData()); });
}

void ReaderSettings::SetTwoPageDetectWide(bool detect) {
    Apply([detect](ReaderOptions& options) { options.SetTwoPageAutodetectWidePage(detect); });
}

void ReaderSettings::SetThumbnailSize(int size) {
    Apply([size](ReaderOptions& options) { options.SetThumbnailSize(size); });
}

void ReaderSettings::SetPageMemoryBudget(long long bytes) {
    Apply([bytes](ReaderOptions& options) { options.SetPageMemoryBudget(bytes); });
}

void ReaderSettings::SetPageOrder(Velloran::PageOrder order) {
    Apply([order](ReaderOptions& options) { options.SetPageOrder(order); });
}

void ReaderSettings::SetCropBorders(bool on) {
    Apply([on](ReaderOptions& options) { options.SetCropBorders(on); });
}

void ReaderSettings::SetContinuousGap(bool on) {
    Apply([on](ReaderOptions& options) { options.SetContinuousGap(on); });
}

void ReaderSettings::SetEnlargeSmallPages(bool on) {
    Apply([on](ReaderOptions& options) { options.SetEnlargeSmallPages(on); });
}

void ReaderSettings::AddLibraryDirectory(const std::string& name, const std::string& directory) {
    // The captured references are enough, since Apply runs the change before it returns.
    Apply([&](ReaderOptions& options) { options.AddLibraryDirectory(name.c_str(), directory.c_str()); });
}

void ReaderSettings::RemoveLibraryDirectory(const std::string& name) {
    Apply([&name](ReaderOptions& options) { options.RemoveLibraryDirectory(name.c_str()); });
}

bool ReaderSettings::CheckVersionAtStartUp() const { return DesktopSettings().CheckVersionAtStartUp(); }

void ReaderSettings::SetCheckVersionAtStartUp(bool on) {
    // Compared with the stored value itself, as no copy is held in this object.
    if (on == CheckVersionAtStartUp())
        return;
    DesktopSettings().SetCheckVersionAtStartUp(on);
    emit Changed(Option::CheckVersionAtStartUp);
}

bool ReaderSettings::ReopenComicsAtStart() const { return DesktopSettings().ReopenComicsAtStart(); }

void ReaderSettings::SetReopenComicsAtStart(bool on) {
    if (on == ReopenComicsAtStart())
        return;
    // Written before the signal, so a listener that asks for the switch reads it after the change.
    DesktopSettings().SetReopenComicsAtStart(on);
    emit Changed(Option::ReopenComicsAtStart);
}
