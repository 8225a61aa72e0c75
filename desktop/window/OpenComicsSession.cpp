#include "window/OpenComicsSession.h"

#include "common/DesktopSettings.h"
#include "common/NativePath.h"
#include "common/ReaderSettings.h"
#include "reading/ComicViewWidget.h"
#include "window/ComicLaunchEvent.h"
#include "window/ComicSelectionTabWidget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace {

const char* const comicsKey = "Session/Comics";
const char* const selectedKey = "Session/Selected";

// The same file as every other setting of the desktop program.
QSettings Store() { return QSettings(DesktopSettings().FileName(), QSettings::NativeFormat); }

// How often the window is asked whether the reopened comics are listed yet.
constexpr int listingPollMilliseconds = 20;

} // namespace

void OpenComicsSession::Remember(const QTabWidget& tabs) {
    QStringList comics;
    QString selected;
    for (int i = 0; i < tabs.count(); ++i) {
        const auto* comic = qobject_cast<const ComicViewWidget*>(tabs.widget(i));
        if (!comic)
            continue;
        const QString path = NativePath::Decode(comic->Path());
        comics.append(NativePath::ToStoredText(path));
        if (i == tabs.currentIndex())
            selected = NativePath::ToStoredText(path);
    }
    QSettings store = Store();
    store.setValue(comicsKey, comics);
    store.setValue(selectedKey, selected);
}

OpenComicsSession::Saved OpenComicsSession::Load() {
    const QSettings store = Store();
    Saved saved{{}, NativePath::FromStoredText(store.value(selectedKey).toString())};
    for (const QString& stored : store.value(comicsKey).toStringList())
        saved.comics.append(NativePath::FromStoredText(stored));
    return saved;
}

void OpenComicsSession::Reopen(QWidget& window, const ReaderSettings& settings, const std::function<bool()>& stillOpening) {
    if (!settings.ReopenComicsAtStart())
        return;
    const Saved saved = Load();
    for (const QString& path : saved.comics) {
        if (!NativePath::IsFile(path))
            continue;
        ComicLaunchEvent launch(NativePath::Encode(path).constData());
        QCoreApplication::sendEvent(&window, &launch);
    }
    // Each comic is listed in the background and its tab, once open, becomes the current
    // one: the remembered selection is made when the last of them is in.
    QPointer<ComicSelectionTabWidget> tabs = window.findChild<ComicSelectionTabWidget*>();
    auto* wait = new QTimer(&window);
    wait->setInterval(listingPollMilliseconds);
    QObject::connect(wait, &QTimer::timeout, &window, [stillOpening, wait, tabs, selected = saved.selected] {
        if (stillOpening())
            return;
        wait->stop();
        wait->deleteLater();
        if (!tabs)
            return;
        for (int i = 0; i < tabs->count(); ++i) {
            const auto* comic = qobject_cast<const ComicViewWidget*>(tabs->widget(i));
            const bool wanted = comic ? NativePath::Decode(comic->Path()) == selected : selected.isEmpty();
            if (wanted) {
                tabs->setCurrentIndex(i);
                return;
            }
        }
    });
    wait->start();
}
