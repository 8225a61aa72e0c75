#pragma once

#include <QDockWidget>

// Dock for a side panel that tells its owner when the user closes it.
class ComicDockWidget : public QDockWidget {
    Q_OBJECT
public:
    ComicDockWidget(QWidget* widget, const QString& title, QWidget* parent);
    // Saved window layouts find the dock by its object name: give it one that no
    // translation changes.
    ComicDockWidget(QWidget* widget, const QString& title, const QString& objectName, QWidget* parent);

    QWidget* ContainedWidget() const { return _containedWidget; }

signals:
    void closeTriggered();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* _containedWidget;
};
