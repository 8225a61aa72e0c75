/*
 * Keeps the reader's settings and library list in memory and carries them to and from a VIni.
 * LoadState takes over stored values that pass their checks and leaves the current ones otherwise,
 * while StoreState writes the settings back but omits some that are at their default and have no
 * key yet. MergeInto combines this object's changes since a baseline with a VIni that may have
 * changed meanwhile. Libraries are stored as numbered Name and Path pairs, with their count in the
 * state section.
 */
#include "ReaderOptions.h"

#include "ComicLibraryAlreadyExistsException.h"
#include "VIni.h"

#include <cstring>
#include <iostream>
#include <locale>
#include <set>

namespace Velloran {

namespace {

const char* const StateSection = "VComicState";
const char* const LibrarySection = "VLibraries";
// Same text as the section name, but this key lives in the state section, where its presence also
// marks a file as written by this program.
const char* const LibraryCountKey = "VLibraries";
const char* const DefaultStateKey = "DefaultState";
const char* const DefaultViewKey = "DefaultView";
const char* const TwoPageMoveKey = "TwoPageMove";
const char* const BackcolorKey = "Backcolor";
const char* const TwoPageDetectWideKey = "TwoPageDetectWide";
const char* const ThumbnailSizeKey = "ThumbnailSize";
const char* const PageMemoryBudgetKey = "PageMemoryBudget";
const long long MinimumPageMemoryBudget = 16LL * 1024 * 1024;
const long long DefaultPageMemoryBudget = 256LL * 1024 * 1024;
const char* const PageOrderKey = "PageOrder";
const char* const CropBordersKey = "CropBorders";
const char* const ContinuousGapKey = "ContinuousGap";
const char* const EnlargeSmallPagesKey = "EnlargeSmallPages";
const char* const DefaultBackgroundColor = "#000000";
const int MinimumThumbnailSize = 75;
const int MaximumThumbnailSize = 600;

// Compares character by character under the global locale, so texts of different length never
// match.
bool EqualIgnoringCase(const std::string& first, const std::string& second) {
    if (first.size() != second.size())
        return false;
    const std::locale locale;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (std::toupper(first[i], locale) != std::toupper(second[i], locale))
            return false;
    }
    return true;
}

std::string Indexed(const char* prefix, long index) { return prefix + std::to_string(index); }

// The indexes below count that have a Name key, in ascending order: the same
// libraries as trying every index, without a long walk for a damaged count.
std::set<long> LibraryIndexesBelow(const VIni& ini, long count) {
    // Ordered by number and not by text, so Name2 comes before Name10. The order matters because
    // LoadState keeps the first of two repeated libraries.
    std::set<long> indexes;
    const std::string prefix = "Name";
    for (const std::string& key : ini.GetKeysForSection(LibrarySection)) {
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = key.substr(prefix.size());
        // Digits only rules out signs and spaces, and at most 18 of them stay below the 64-bit
        // maximum of about 9.2e18, so std::stol cannot overflow a 64-bit long.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18)
            continue;
        const long index = std::stol(digits);
        // Converting back rejects leading zeros: Name007 gives 7, which is not "007". LoadState
        // looks up the name rebuilt from the number and would not find that key.
        if (index < count && std::to_string(index) == digits)
            indexes.insert(index);
    }
    return indexes;
}

using Libraries = std::map<std::string, std::string>;

// Clears the section before numbering from 0 again, since a shorter list would otherwise leave old
// pairs behind: going from three libraries to two must drop Name2 and Path2. The map decides the
// numbering, so pairs come out sorted by name.
void WriteLibraries(VIni& ini, const Libraries& libraries) {
    ini.RemoveAllKeys(LibrarySection);
    ini.SetKeyValueForSection(StateSection, LibraryCountKey, static_cast<long>(libraries.size()));
    long index = 0;
    for (const auto& [name, directory] : libraries) {
        ini.SetKeyValueForSection(LibrarySection, Indexed("Name", index).c_str(), name.c_str());
        ini.SetKeyValueForSection(LibrarySection, Indexed("Path", index).c_str(), directory.c_str());
        ++index;
    }
}

// Loads through a temporary ReaderOptions so that the list passes the same filters as a normal
// load, with incomplete pairs and repeats dropped. The copy is needed because LoadState takes a
// non-const VIni. Without a library count the result is empty.
Libraries LibrariesIn(const VIni& ini) {
    VIni copy = ini;
    ReaderOptions state;
    state.LoadState(copy);
    return state.LibraryDirectories();
}

} // namespace

ReaderOptions::ReaderOptions() { Reinitialize(); }

// Any other number leaves the current value, so a bad stored setting is ignored without an error.
void ReaderOptions::SetTwoPageMoveNumber(int number) {
    if (number == 1 || number == 2)
        _twoPageMoveNumber = number;
}

// Budgets below 16 MiB are ignored, not raised to the minimum.
void ReaderOptions::SetPageMemoryBudget(long long bytes) {
    if (bytes >= MinimumPageMemoryBudget)
        _pageMemoryBudget = bytes;
}

// Takes text of exactly seven characters starting with '#'; null or anything else leaves the
// current colour.
void ReaderOptions::SetBackgroundColor(const char* color) {
    if (!color || std::strlen(color) != 7 || color[0] != '#')
        return;
    _backgroundColor = color;
}

void ReaderOptions::SetThumbnailSize(int size) {
    if (size < MinimumThumbnailSize || size > MaximumThumbnailSize)
        return;
    _thumbnailSize = size;
}

void ReaderOptions::SetCropBorders(bool on) {
    _cropBorders = on;
}

void ReaderOptions::SetContinuousGap(bool on) {
    _continuousGap = on;
}

void ReaderOptions::SetEnlargeSmallPages(bool on) {
    _enlargeSmallPages = on;
}

void ReaderOptions::SetPageOrder(Velloran::PageOrder order) {
    if (order == PageOrderNatural || order == PageOrderByName)
        _pageOrder = order;
}

// The map itself only prevents names of identical spelling, so the scan also refuses a name in
// other letter case and a directory that is already listed. It throws before inserting, which
// leaves the list unchanged. Null counts as empty text.
void ReaderOptions::AddLibraryDirectory(const char* name, const char* directory) {
    const std::string newName(name ? name : "");
    const std::string newDirectory(directory ? directory : "");
    for (const auto& [existingName, existingDirectory] : _libraries) {
        if (EqualIgnoringCase(existingName, newName) || EqualIgnoringCase(existingDirectory, newDirectory))
            throw ComicLibraryAlreadyExistsException("The library already exists.");
    }
    _libraries.emplace(newName, newDirectory);
}

// Unlike adding, this needs the exact letter case; an unknown name removes nothing.
void ReaderOptions::RemoveLibraryDirectory(const char* name) { _libraries.erase(name ? name : ""); }

// The constructor gets its defaults from here too. The defaults that StoreState compares against
// must agree with these, or a value it leaves out would come back as a different one on the next
// load.
void ReaderOptions::Reinitialize() {
    _libraries.clear();
    _defaultPageLayout = PageLayoutOnePage;
    _defaultFitMode = FitModeScaled;
    _twoPageMoveNumber = 2;
    _backgroundColor = DefaultBackgroundColor;
    _twoPageAutodetectWidePage = true;
    _thumbnailSize = 150;
    _pageMemoryBudget = DefaultPageMemoryBudget;
    _pageOrder = PageOrderNatural;
    _cropBorders = false;
    _continuousGap = false;
    _enlargeSmallPages = true;
}

// Does not reset anything first: stored libraries join those already held, and settings with a
// missing key keep their current value. Call Reinitialize before loading into a used object if
// only the file should count.
void ReaderOptions::LoadState(VIni& ini) {
    // Without a library count the file was never written by this program.
    long count = 0;
    if (!ini.GetValueForKeyCast(StateSection, LibraryCountKey, count))
        return;
    for (long i : LibraryIndexesBelow(ini, count)) {
        const std::string name = ini.GetValueForKey(LibrarySection, Indexed("Name", i).c_str());
        const std::string path = ini.GetValueForKey(LibrarySection, Indexed("Path", i).c_str());
        // A pair missing either half is skipped, and the next save closes the gap in the
        // numbering.
        if (name.empty() || path.empty())
            continue;
        // A hand-edited file may repeat a library in other letter case; keeping the
        // first lets the others survive the next save.
        try {
            AddLibraryDirectory(name.c_str(), path.c_str());
        } catch (const ComicLibraryAlreadyExistsException&) {
            std::cerr << "Settings: library \"" << name << "\" (" << path
                      << ") repeats an earlier library and was skipped." << std::endl;
        }
    }

    // Shared by the reads below; each one uses it only after its own lookup succeeded, so a value
    // left from an earlier key is not taken for a later one.
    long value = 0;
    if (ini.GetValueForKeyCast(StateSection, DefaultStateKey, value) && value >= 0 && value <= 3)
        _defaultFitMode = static_cast<FitMode>(value);
    // 2 is accepted as older files may hold it; the page view shows it as one page.
    if (ini.GetValueForKeyCast(StateSection, DefaultViewKey, value) && value >= 0 && value <= 3)
        _defaultPageLayout = static_cast<PageLayout>(value);
    if (ini.GetValueForKeyCast(StateSection, TwoPageMoveKey, value))
        SetTwoPageMoveNumber(static_cast<int>(value));
    if (ini.GetValueForKeyCast(StateSection, TwoPageDetectWideKey, value))
        _twoPageAutodetectWidePage = value != 0;
    const std::string color = ini.GetValueForKey(StateSection, BackcolorKey);
    if (!color.empty())
        SetBackgroundColor(color.c_str());
    // The range is tested while the value is still a long. Narrowed first, 4294967446 would become
    // 150 on a 32-bit int and pass the setter's check.
    if (ini.GetValueForKeyCast(StateSection, ThumbnailSizeKey, value) && value >= MinimumThumbnailSize &&
        value <= MaximumThumbnailSize)
        SetThumbnailSize(static_cast<int>(value));
    // Files written before the budget existed have no key and keep the default.
    const std::string budget = ini.GetValueForKey(StateSection, PageMemoryBudgetKey);
    if (!budget.empty()) {
        // std::stoll throws for text that is no number or does not fit; the budget then keeps its
        // current value and loading goes on with the remaining keys.
        try {
            SetPageMemoryBudget(std::stoll(budget));
        } catch (const std::exception&) {
        }
    }
    if (ini.GetValueForKeyCast(StateSection, PageOrderKey, value) && (value == 0 || value == 1))
        SetPageOrder(static_cast<Velloran::PageOrder>(value));
    if (ini.GetValueForKeyCast(StateSection, CropBordersKey, value))
        SetCropBorders(value != 0);
    if (ini.GetValueForKeyCast(StateSection, ContinuousGapKey, value))
        SetContinuousGap(value != 0);
    if (ini.GetValueForKeyCast(StateSection, EnlargeSmallPagesKey, value))
        SetEnlargeSmallPages(value != 0);
}

// Libraries and the older settings are written unconditionally; the later ones depend on what
// `ini` already holds, so the result differs between a new file and an existing one.
void ReaderOptions::StoreState(VIni& ini) const {
    WriteLibraries(ini, _libraries);
    ini.SetKeyValueForSection(StateSection, DefaultStateKey, static_cast<long>(_defaultFitMode));
    ini.SetKeyValueForSection(StateSection, DefaultViewKey, static_cast<long>(_defaultPageLayout));
    ini.SetKeyValueForSection(StateSection, TwoPageMoveKey, static_cast<long>(_twoPageMoveNumber));
    ini.SetKeyValueForSection(StateSection, BackcolorKey, _backgroundColor.c_str());
    ini.SetKeyValueForSection(StateSection, TwoPageDetectWideKey, _twoPageAutodetectWidePage ? 1L : 0L);
    ini.SetKeyValueForSection(StateSection, ThumbnailSizeKey, static_cast<long>(_thumbnailSize));
    // Written only once it matters, so files of earlier versions stay as they were.
    if (_pageMemoryBudget != DefaultPageMemoryBudget || !ini.GetValueForKey(StateSection, PageMemoryBudgetKey).empty())
        ini.SetKeyValueForSection(StateSection, PageMemoryBudgetKey, std::to_string(_pageMemoryBudget).c_str());
    // The default is left out of files that never had the key, so they stay as
    // older versions wrote them; a stored choice is always updated.
    if (_pageOrder != PageOrderNatural || !ini.GetValueForKey(StateSection, PageOrderKey).empty())
        ini.SetKeyValueForSection(StateSection, PageOrderKey, static_cast<long>(_pageOrder));
    // Likewise the view switches added later.
    const struct {
        const char* key;
        bool value;
        // Must equal the value Reinitialize sets, as a missing key is read back as that default.
        bool fallback;
    } switches[] = {{CropBordersKey, _cropBorders, false},
                    {ContinuousGapKey, _continuousGap, false},
                    {EnlargeSmallPagesKey, _enlargeSmallPages, true}};
    for (const auto& entry : switches) {
        // With border cropping off and no key, nothing is written. Once a 1 is stored, switching
        // it off has to write 0, or the old 1 would return on the next load.
        if (entry.value != entry.fallback || !ini.GetValueForKey(StateSection, entry.key).empty())
            ini.SetKeyValueForSection(StateSection, entry.key, entry.value ? 1L : 0L);
    }
}

} // namespace Velloran

namespace Velloran {

// A three-way merge: `baseline` is the state this object's changes are measured from, and
// `current` is what is stored now and receives the result. Settings and libraries that did not
// change here keep what `current` has.
void ReaderOptions::MergeInto(VIni& current, const VIni& baseline) const {
    long count = 0;
    // Nothing to merge with when the target has no library count, so the whole state is stored.
    if (!current.GetValueForKeyCast(StateSection, LibraryCountKey, count)) {
        StoreState(current);
        return;
    }
    // Stored over the baseline, so keys written only when set (and later unset) compare too.
    VIni mine = baseline;
    StoreState(mine);
    for (const std::string& key : mine.GetKeysForSection(StateSection)) {
        // The count follows from the merged list, and WriteLibraries sets it at the end.
        if (key == LibraryCountKey)
            continue;
        const std::string value = mine.GetValueForKey(StateSection, key.c_str());
        // Only differences from the baseline are copied. If the thumbnail size went from 150 to
        // 200 here while `current` got a new background colour, the result has both changes.
        if (value != baseline.GetValueForKey(StateSection, key.c_str()))
            current.SetKeyValueForSection(StateSection, key.c_str(), value.c_str());
    }

    // Starts from the libraries in `current`, so those added elsewhere survive; the two loops then
    // apply this object's removals and additions.
    const Libraries before = LibrariesIn(baseline);
    Libraries merged = LibrariesIn(current);
    for (const auto& [name, directory] : before) {
        const auto kept = _libraries.find(name);
        // A library whose directory changed here is taken out as well; the next loop puts it back
        // with the new directory.
        if (kept == _libraries.end() || kept->second != directory)
            merged.erase(name);
    }
    for (const auto& [name, directory] : _libraries) {
        const auto old = before.find(name);
        // Unchanged since the baseline, so `current` decides: if the library was removed there,
        // adding it again would undo that removal.
        if (old != before.end() && old->second == directory)
            continue;
        // The same library added by the other window too, perhaps in other letter case.
        for (auto other = merged.begin(); other != merged.end();) {
            // One new library can displace two entries, one sharing its name and another its
            // directory; the version held here wins. Erasing returns the next iterator, so the
            // loop advances only when it keeps an entry.
            if (EqualIgnoringCase(other->first, name) || EqualIgnoringCase(other->second, directory))
                other = merged.erase(other);
            else
                ++other;
        }
        // Cannot collide, as the loop above removed an entry of the same name.
        merged.emplace(name, directory);
    }
    // Rewrites the section and the count together, so numbering and count match the merged list.
    WriteLibraries(current, merged);
}

} // namespace Velloran
