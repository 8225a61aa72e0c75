#include "window/ComicDropHandler.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

ComicDropHandler::ComicDropHandler(QWidget* window) : QObject(window), _window(window) {
    // Some window must take drags for Qt to offer them at all; the page view and the
    // home page take them for themselves and are overruled here.
    window->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

void ComicDropHandler::Split(const QMimeData* data, QStringList* files, QStringList* folders) {
    if (!data || !data->hasUrls())
        return;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            folders->append(info.absoluteFilePath());
        else if (info.isFile())
            files->append(info.absoluteFilePath());
    }
}

bool ComicDropHandler::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != _window)
        return QObject::eventFilter(watched, event);

    auto* drop = static_cast<QDropEvent*>(event);
    QStringList files;
    QStringList folders;
    Split(drop->mimeData(), &files, &folders);
    // Anything else (text into the search field, say) is the widget's own business.
    if (files.isEmpty() && folders.isEmpty())
        return QObject::eventFilter(watched, event);
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        QTimer::singleShot(0, this, [this, files, folders] {
            if (!files.isEmpty())
                emit ComicsDropped(files);
            if (!folders.isEmpty())
                emit FoldersDropped(folders);
        });
    }
    return true;
}
