#pragma once

#include <QObject>
#include <QStringList>

class QDropEvent;
class QMimeData;
class QWidget;

// Takes files and folders dropped anywhere on one window, whichever of its widgets is
// under the mouse: files are announced as comics to open, folders as libraries to add.
// The announcement comes once the drop is over, so no dialog opens while the drag
// source still waits for an answer.
class ComicDropHandler : public QObject {
    Q_OBJECT

public:
    explicit ComicDropHandler(QWidget* window);

    // Local files and folders of a drag, absolute; anything else is left out.
    static void Split(const QMimeData* data, QStringList* files, QStringList* folders);

signals:
    void ComicsDropped(const QStringList& paths);
    void FoldersDropped(const QStringList& folders);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _window;
};
