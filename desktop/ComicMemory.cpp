/*
 * Remembers the page and view settings of each comic in the user's settings, keyed by path. Writes
 * go to a group per comic under ComicMemory; PageMemory is an older layout holding only a page,
 * which is read when the newer one has no entry. Read serves one comic, while ReadAllPages loads
 * the pages of both layouts so that PageOf can answer for many paths without going back to the
 * store.
 */
#include "ComicMemory.h"

#include "DesktopComicUtilities.h"

#include <QSettings>
#include <QUrl>

#include <utility>

namespace {

QSettings Store() {
    // QSettings cannot be copied; returning a temporary builds it directly in the caller.
    return QSettings(QSettings::UserScope, DesktopComicUtilities::CompanyName, DesktopComicUtilities::ApplicationName);
}

} // namespace

ComicMemory::ComicMemory(std::string path) : _path(std::move(path)) {}

QString ComicMemory::Key() const {
    // Percent-encoding is reversible, so distinct paths never meet; it also keeps "/"
    // out of the key, which the settings store would read as groups.
    const QByteArray escaped = QUrl::toPercentEncoding(QString::fromUtf8(_path.c_str()));
    return QStringLiteral("ComicMemory/%1").arg(QString::fromLatin1(escaped));
}

// Not reversible: "a b/c" and "a_b_c" both become "a_b_c" and so share one legacy entry.
QString ComicMemory::Folded(QString path) {
    path.replace(QLatin1Char(' '), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('\\'), QLatin1Char('_'));
    return path;
}

QString ComicMemory::LegacyKey() const {
    return QStringLiteral("PageMemory/%1").arg(Folded(QString::fromUtf8(_path.c_str())));
}

ComicMemory::RememberedPages ComicMemory::ReadAllPages() {
    RememberedPages pages;
    QSettings settings = Store();
    settings.beginGroup(QStringLiteral("ComicMemory"));
    const QStringList escaped = settings.childGroups();
    for (const QString& key : escaped) {
        const QVariant page = settings.value(key + QStringLiteral("/Page"));
        if (page.isValid())
            pages.byPath.insert(QUrl::fromPercentEncoding(key.toLatin1()), page.toInt());
    }
    // Groups nest, so without this the next one would be looked up as ComicMemory/PageMemory.
    settings.endGroup();
    settings.beginGroup(QStringLiteral("PageMemory"));
    const QStringList folded = settings.childKeys();
    for (const QString& key : folded)
        pages.byLegacyKey.insert(key, settings.value(key).toInt());
    return pages;
}

std::optional<int> ComicMemory::RememberedPages::PageOf(const QString& path) const {
    const auto found = byPath.constFind(path);
    if (found != byPath.constEnd())
        return *found;
    // Folding costs a copy of the path, so it is skipped when nothing old is stored.
    if (byLegacyKey.isEmpty())
        return std::nullopt;
    const auto legacy = byLegacyKey.constFind(Folded(path));
    if (legacy != byLegacyKey.constEnd())
        return *legacy;
    return std::nullopt;
}

ComicMemory::View ComicMemory::Read() const {
    const Velloran::ComicState& options = Velloran::ComicState::State();
    View view;
    view.state = options.DefaultImageState();
    view.view = options.DefaultImageView();
    QSettings settings = Store();
    const QString key = Key();
    // The page marks a comic as present in the newer layout. Without it the legacy page is used,
    // or 0, and the rest of the view keeps its defaults.
    if (!settings.contains(key + QStringLiteral("/Page"))) {
        view.page = settings.value(LegacyKey(), 0).toInt();
        return view;
    }
    view.page = settings.value(key + QStringLiteral("/Page"), 0).toInt();
    const int state = settings.value(key + QStringLiteral("/Fit"), static_cast<int>(view.state)).toInt();
    // A stored number outside the range, such as 7, leaves the default in place instead of being
    // cast to an enumerator that does not exist.
    if (state >= 0 && state <= 3)
        view.state = static_cast<Velloran::ImageState>(state);
    const int pages = settings.value(key + QStringLiteral("/View"), static_cast<int>(view.view)).toInt();
    if (pages >= 0 && pages <= 2)
        view.view = static_cast<Velloran::ImageView>(pages);
    view.rightToLeft = settings.value(key + QStringLiteral("/RightToLeft"), false).toBool();
    view.spreadOffset = settings.value(key + QStringLiteral("/SpreadOffset"), false).toBool();
    return view;
}

// Only WriteView stores this key, so a comic known through WritePage alone has no view yet.
bool ComicMemory::HasView() const { return Store().contains(Key() + QStringLiteral("/RightToLeft")); }

void ComicMemory::WritePage(int page) const {
    QSettings settings = Store();
    settings.setValue(Key() + QStringLiteral("/Page"), page);
}

void ComicMemory::WriteView(const View& view) const {
    QSettings settings = Store();
    const QString key = Key();
    // The page is written too, since Read ignores the other values when it is absent.
    settings.setValue(key + QStringLiteral("/Page"), view.page);
    settings.setValue(key + QStringLiteral("/Fit"), static_cast<int>(view.state));
    settings.setValue(key + QStringLiteral("/View"), static_cast<int>(view.view));
    settings.setValue(key + QStringLiteral("/RightToLeft"), view.rightToLeft);
    settings.setValue(key + QStringLiteral("/SpreadOffset"), view.spreadOffset);
}
