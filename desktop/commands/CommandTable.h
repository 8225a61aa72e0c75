#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

// Every command of the program with its default keys, in one table. The key map, the key
// help, the Keys page of the options and the reading actions are all made from it.
namespace CommandTable {

// Reading commands act on the selected comic (and in full screen); window commands on the
// window. The key help lists them in this order.
enum class Section { Reading, Window };

// How a reading command's action shows its state.
enum class Kind {
    Plain,  // a push
    Switch, // on or off by itself (right to left, magnifier)
    Fit,    // one of the fit modes: `value` is the fit it chooses, at most one is on
    Layout, // one of the page layouts: `value` is the layout it chooses, one is on
};

struct Command {
    const char* id;          // stable name, also the settings key of its keys
    const char* actionName;  // object name of its action
    const char* text;        // the action's text
    const char* description; // what the key help and the Keys page say
    Section section;
    QList<QKeySequence> defaults;
    Kind kind = Kind::Plain;
    int value = 0;              // the fit mode or page layout of a Fit or Layout command
    const char* icon = nullptr; // the tool bar's picture, for those on the tool bar
};

const std::vector<Command>& Commands();
const Command* Find(const QString& id);
// A command's text or description in the user's language.
QString Translated(const char* text);

} // namespace CommandTable
