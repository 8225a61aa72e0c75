#pragma once

#include <QFrame>

// Stand-in until the library panel lands: the interface the main window calls.
class LibraryViewContent : public QFrame {
    Q_OBJECT
public:
    explicit LibraryViewContent(QWidget* parent);

    long NumberOfComicsInLibrary() const { return 0; }
    void FocusSearch() {}

signals:
    void NumberOfComicsChanged(long count);
};
