#pragma once

#include <QTextBrowser>

// Stand-in until the version check lands.
class TextUpdateBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TextUpdateBrowser(QWidget* parent = nullptr);
    void Initialize() {}
};
