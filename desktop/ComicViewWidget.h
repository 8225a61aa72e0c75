/*
 * Keeps the path of one comic and answers the paging interface with constants: no pages, page 0,
 * and false for each request to move.
 */
#pragma once

#include "ComicState.h"

#include <QWidget>

#include <string>

// Stand-in until the comic view widget lands: the interface the main window calls.
class ComicViewWidget : public QWidget {
    Q_OBJECT
public:
    ComicViewWidget(const char* path, QWidget* parent);

    std::string Path() const { return _path; }
    int NumberOfPages() const { return 0; }
    // Writes the flag as well, so callers may pass an uninitialized bool.
    int CurrentPage(bool& secondVisible) const {
        secondVisible = false;
        return 0;
    }
    bool PageForward() { return false; }
    bool PageBack() { return false; }
    void setState(Velloran::ImageState) {}
    void setView(Velloran::ImageView) {}
    void FullScreen() {}

signals:
    void PageChanged(int page, bool secondVisible);

private:
    std::string _path;
};
