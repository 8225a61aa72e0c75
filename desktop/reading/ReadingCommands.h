#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class ComicViewWidget;
class KeyMap;
class QAction;
class QToolBar;
class QWidget;
class ReaderSettings;
namespace CommandTable {
struct Command;
}

// The reading commands of the command table as actions: each acts on the selected comic's
// reading session, whether its page view sits in the tab or fills the screen, and shows
// that session's state (the active fit and layout checked, nothing enabled without a comic).
class ReadingCommands : public QObject {
    Q_OBJECT

public:
    // The actions' shortcuts work while `window` is active; `keys` gives them their keys.
    // Cropping is an option of every comic, switched in `settings`.
    ReadingCommands(KeyMap& keys, ReaderSettings& settings, QWidget* window);

    QAction* Action(const QString& id) const;
    // The reading buttons, in the tool bar's order, go before `before`.
    void AddToToolBar(QToolBar* toolBar, QAction* before) const;

    // The comic the commands act on; null when none is selected.
    void SetCurrent(ComicViewWidget* comic);
    ComicViewWidget* Current() const { return _current; }

signals:
    // The selected comic changed, or its page, fit, layout or tools did.
    void CurrentChanged();

protected:
    // In full screen the page view is a window of its own, where the main window's
    // shortcuts do not reach: its command keys come here.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run(const CommandTable::Command& command, bool checked);
    void GoToPage(ComicViewWidget& comic);
    void Update();
    void Changed();

    KeyMap& _keys;
    QWidget* _window;
    std::map<QString, QAction*> _actions;
    QPointer<ComicViewWidget> _current;
};
