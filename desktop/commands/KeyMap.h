#pragma once

#include "common/KeyCommands.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

// Every command of the main window with its keys, in one table: the window's actions take
// their shortcuts and tool tips from it, the home tab's key help and the Keys page of the
// options are made from it, and the user's own keys are kept in the settings store
// ("Keys/<id>", a list of key sequences; absent means the defaults).
class KeyMap : public QObject {
    Q_OBJECT

public:
    enum class Section { Viewing, Window };

    struct Command {
        const char* id;          // stable name, also the settings key
        const char* actionName;  // object name of the window's action
        const char* text;        // text of an action this map creates
        const char* description; // what the key help and the Keys page say
        Section section;
        KeyCommands::KeyCommand keyCommand;
        QList<QKeySequence> defaults;
    };

    // Command id -> its keys.
    using Bindings = std::map<QString, QList<QKeySequence>>;

    static const std::vector<Command>& Commands();
    static const Command* Find(const QString& id);

    static Bindings DefaultBindings();
    // The user's keys from the settings store; defaults for commands never rebound.
    static Bindings LoadBindings();
    // Stores only what differs from the defaults, so later default keys reach everyone else.
    static void StoreBindings(const Bindings& bindings);

    // The command holding the sequence, or an empty text.
    static QString CommandFor(const Bindings& bindings, const QKeySequence& sequence);
    // The command a key press stands for; symbols typed with Shift (like +) also match
    // their unshifted binding.
    static QString CommandFor(const Bindings& bindings, const QKeyEvent* event);
    // The program's meaning of a key press under the user's keys; leaves the event as it
    // is. Compressed auto-repeat (a count other than 1) means nothing.
    static KeyCommands::KeyCommand CommandForKeyPress(QKeyEvent* event);
    static QKeySequence SequenceOf(const QKeyEvent* event);

    // Keys as the user reads them, "Ctrl+G, End".
    static QString KeysText(const QList<QKeySequence>& keys);
    // The key help of the home tab: one list per section, "keys: description".
    static QString HelpHtml(const Bindings& bindings);

    // Finds each command's action among the window's children (making the ones the form
    // has not got) and gives them their keys.
    explicit KeyMap(QWidget* window);

    QAction* Action(const QString& id) const;
    const Bindings& CurrentBindings() const { return _bindings; }
    // Takes up the stored keys again after the options changed them.
    void Reload();
    // Runs the command of a key press that reached the window without a shortcut firing
    // (sent events, or a shortcut that is ambiguous); false when the key is none of ours.
    bool Trigger(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QWidget* _window;
    Bindings _bindings;
    std::map<QString, QAction*> _actions;
};
