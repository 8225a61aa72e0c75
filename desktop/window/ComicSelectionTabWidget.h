#pragma once

#include <QTabWidget>

// The comic tabs; the tab bar can be hidden while the selected page stays shown.
class ComicSelectionTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit ComicSelectionTabWidget(QWidget* parent = nullptr);

    void SetTabsVisibility(bool visible);
};
