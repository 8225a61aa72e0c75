#pragma once

#include <QScrollArea>

#include <string>

// Stand-in until the page browser lands: an empty thumbnail column.
class BrowserContent : public QScrollArea {
    Q_OBJECT
public:
    explicit BrowserContent(QWidget* parent = nullptr) : QScrollArea(parent) {}

    void SetComic(const char* path) { _path = path ? path : ""; }
    void LoadComic() {}
    void SelectPage(int page, bool secondVisible) {
        _selectedPage = page;
        _selectedSecond = secondVisible;
    }

signals:
    void PageSelected(int page);

private:
    std::string _path;
    int _selectedPage = -1;
    bool _selectedSecond = false;
};
