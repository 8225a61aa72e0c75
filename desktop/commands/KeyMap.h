#pragma once

#include "commands/CommandTable.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

// The keys of every command of the command table: loaded from the settings store once
// ("Keys/<id>", a list of key sequences; absent means the table's defaults) and again
// only when the Keys page of the options changed them. It gives each command's action
// its shortcuts and tool tip, and the home tab's key help is made from it.
class KeyMap : public QObject {
    Q_OBJECT

public:
    // Command id -> its keys.
    using Bindings = std::map<QString, QList<QKeySequence>>;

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
    static QKeySequence SequenceOf(const QKeyEvent* event);

    // Keys as the user reads them, "Ctrl+G, End".
    static QString KeysText(const QList<QKeySequence>& keys);
    // The key help of the home tab: one list per section, "keys: description".
    static QString HelpHtml(const Bindings& bindings);

    // Finds each window command's action among the window's children (making the ones the
    // form has not got) and gives them their keys. Reading commands' actions are added.
    explicit KeyMap(QWidget* window);

    // Gives a command's action its keys, now and whenever they change.
    void Add(const QString& id, QAction* action);
    QAction* Action(const QString& id) const;
    // The command a key press stands for under the current keys; compressed auto-repeat
    // (a count other than 1) stands for none.
    QString CommandFor(const QKeyEvent* event) const;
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
    void Apply(const QString& id, QAction* action);

    QWidget* _window;
    Bindings _bindings;
    std::map<QString, QAction*> _actions;
};
