/*
 * Turns the comic tabs of a window into three settings entries and later turns those entries back
 * into tabs. Remember writes the paths, the selected path and a JSON record for each web comic.
 * Load reads them back, and Reopen sends the files to the window as launch events and the web
 * comics to the catalog panel's reader. Opening goes on in the background, so Reopen ends by
 * polling on a timer and restores the selection only when nothing is being opened any more.
 */
#include "window/OpenComicsSession.h"

#include "CatalogAddress.h"
#include "catalogs/CatalogPanel.h"
#include "common/DesktopSettings.h"
#include "common/NativePath.h"
#include "common/ReaderSettings.h"
#include "reading/ComicViewWidget.h"
#include "window/ComicLaunchEvent.h"
#include "window/ComicSelectionTabWidget.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace {

// A saved session is found by these exact names: after renaming a key, what was stored under the
// old one reads back as empty.
const char* const comicsKey = "Session/Comics";
const char* const selectedKey = "Session/Selected";
const char* const catalogKey = "Session/CatalogComics";

// The same file as every other setting of the desktop program.
QSettings Store() { return QSettings(DesktopSettings().FileName(), QSettings::NativeFormat); }

// How often the window is asked whether the reopened comics are listed yet.
constexpr int listingPollMilliseconds = 20;

bool IsWeb(const QString& path) { return Velloran::CatalogAddress::IsWeb(path.toStdString()); }

// One compact JSON text per comic, so the records fit in a string list. The kind and the stream
// are written only when known; FromStoredText reads a missing field as an empty text or 0 pages.
QString ToStoredText(const CatalogReader::Shown& comic) {
    QJsonObject stored{{"address", QString::fromStdString(comic.address)}, {"title", comic.title}};
    if (comic.kind != Velloran::ComicMediaKind::Unknown)
        stored.insert("kind", QString::fromStdString(Velloran::ComicMediaType::Extension(comic.kind)));
    if (comic.stream.Available()) {
        stored.insert("stream", QString::fromStdString(comic.stream.hrefTemplate));
        stored.insert("streamType", QString::fromStdString(comic.stream.type));
        stored.insert("pages", comic.stream.pageCount);
    }
    return QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

CatalogReader::Shown FromStoredText(const QString& text) {
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    CatalogReader::Shown comic;
    comic.address = stored.value("address").toString().toStdString();
    comic.title = stored.value("title").toString();
    const std::string kind = stored.value("kind").toString().toStdString();
    // The kind is stored as its file extension, not as the enum's number, so it is found again by
    // comparing the extension of each kind listed here. A kind missing from this list would be
    // saved but not recognized on loading.
    for (const auto known : {Velloran::ComicMediaKind::Cbz, Velloran::ComicMediaKind::Cbr, Velloran::ComicMediaKind::Cb7,
                             Velloran::ComicMediaKind::Cbt, Velloran::ComicMediaKind::Pdf})
        if (Velloran::ComicMediaType::Extension(known) == kind)
            comic.kind = known;
    comic.stream.hrefTemplate = stored.value("stream").toString().toStdString();
    comic.stream.type = stored.value("streamType").toString().toStdString();
    comic.stream.pageCount = stored.value("pages").toInt();
    return comic;
}

} // namespace

void OpenComicsSession::Remember(const QTabWidget& tabs) {
    QStringList comics;
    QString selected;
    QStringList catalogComics;
    const auto* panel = tabs.window()->findChild<const CatalogPanel*>();
    for (int i = 0; i < tabs.count(); ++i) {
        const auto* comic = qobject_cast<const ComicViewWidget*>(tabs.widget(i));
        if (!comic)
            continue;
        const QString path = NativePath::Decode(comic->Path());
        comics.append(NativePath::ToStoredText(path));
        // Stays empty when the current tab holds no comic, which Reopen takes as the wish for a
        // tab without one.
        if (i == tabs.currentIndex())
            selected = NativePath::ToStoredText(path);
        if (IsWeb(path)) {
            // What the panel knows of it; a bare address is downloaded by its extension.
            CatalogReader::Shown shown;
            shown.address = comic->Path();
            // A record the reader holds replaces the bare one as a whole; otherwise the bare one
            // with just the address is kept. The title is set afterwards, so the tab's text wins
            // in both cases.
            if (panel)
                shown = panel->Reader()->ShownAt(comic->Path()).value_or(shown);
            shown.title = tabs.tabText(i);
            catalogComics.append(ToStoredText(shown));
        }
    }
    QSettings store = Store();
    store.setValue(comicsKey, comics);
    store.setValue(selectedKey, selected);
    store.setValue(catalogKey, catalogComics);
}

OpenComicsSession::Saved OpenComicsSession::Load() {
    const QSettings store = Store();
    Saved saved;
    saved.selected = NativePath::FromStoredText(store.value(selectedKey).toString());
    for (const QString& stored : store.value(comicsKey).toStringList())
        saved.comics.append(NativePath::FromStoredText(stored));
    for (const QString& stored : store.value(catalogKey).toStringList()) {
        const CatalogReader::Shown comic = FromStoredText(stored);
        // Text that is not valid JSON parses to an empty object and so has no address; such an
        // entry is dropped.
        if (!comic.address.empty())
            saved.catalogComics.insert(QString::fromStdString(comic.address), comic);
    }
    return saved;
}

void OpenComicsSession::Reopen(QWidget& window, const ReaderSettings& settings, const std::function<bool()>& stillOpening) {
    if (!settings.ReopenComicsAtStart())
        return;
    const Saved saved = Load();
    auto* panel = window.findChild<CatalogPanel*>();
    for (const QString& path : saved.comics) {
        if (IsWeb(path)) {
            // The fallback for an address without a saved record: only the address is known then.
            CatalogReader::Shown comic;
            comic.address = path.toStdString();
            if (panel)
                panel->Reader()->Reopen(saved.catalogComics.value(path, comic));
            continue;
        }
        if (!NativePath::IsFile(path))
            continue;
        ComicLaunchEvent launch(NativePath::Encode(path).constData());
        // sendEvent runs the window's handler before it returns, so the event can live on the
        // stack and the files are asked for in their saved order.
        QCoreApplication::sendEvent(&window, &launch);
    }
    // Each comic is listed in the background and its tab, once open, becomes the current
    // one: the remembered selection is made when the last of them is in.
    QPointer<ComicSelectionTabWidget> tabs = window.findChild<ComicSelectionTabWidget*>();
    // The window owns the timer, so closing it while comics are still being listed ends the
    // polling too.
    auto* wait = new QTimer(&window);
    wait->setInterval(listingPollMilliseconds);
    // The lambda outlives this call, so it copies the selected path and holds the tabs through a
    // QPointer, which turns null if they are destroyed first.
    QObject::connect(wait, &QTimer::timeout, &window, [stillOpening, wait, tabs, selected = saved.selected] {
        if (stillOpening())
            return;
        wait->stop();
        wait->deleteLater();
        if (!tabs)
            return;
        for (int i = 0; i < tabs->count(); ++i) {
            const auto* comic = qobject_cast<const ComicViewWidget*>(tabs->widget(i));
            // A comic tab matches by its path, another tab only when no comic was selected. If the
            // remembered comic did not open, nothing matches and the current tab stays.
            const bool wanted = comic ? NativePath::Decode(comic->Path()) == selected : selected.isEmpty();
            if (wanted) {
                tabs->setCurrentIndex(i);
                return;
            }
        }
    });
    wait->start();
}
