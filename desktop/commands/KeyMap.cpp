/*
 * Keeps one map from command id to keys and uses it in two ways: as shortcuts on the actions, and
 * to look up key presses that come in as events. Keys start as the table's defaults, LoadBindings
 * lays the stored ones over them, and Add and Reload push the result into the actions. Trigger
 * goes from event to sequence to id to action. An application-wide event filter lets item views in
 * the window take their own keys before shortcuts do.
 */
#include "commands/KeyMap.h"

#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

namespace {

using CommandTable::Command;
using CommandTable::Section;

using CommandTable::Translated;

// Keys an item view (the library tree, say) moves or searches with: it keeps them even
// where they are a window shortcut, as it did when the window only saw unused keys.
bool ItemViewKeepsKey(const QKeyEvent* event) {
    // Shift and the keypad flag do not count, so Shift+Down still reaches the view, while Ctrl+F
    // goes on to the shortcut.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return true;
    default:
        // A typed character is for the view's search: B goes to the tree instead of the page
        // browser. F11 carries no text and stays a shortcut.
        return !event->text().isEmpty() && event->text().at(0).isPrint();
    }
}

} // namespace

KeyMap::Bindings KeyMap::DefaultBindings() {
    Bindings bindings;
    for (const Command& command : CommandTable::Commands())
        bindings[QString::fromLatin1(command.id)] = command.defaults;
    return bindings;
}

KeyMap::Bindings KeyMap::LoadBindings() {
    Bindings bindings = DefaultBindings();
    const DesktopSettings settings;
    // Only ids in the table are looked up, so keys stored for a command that is gone are ignored.
    for (auto& [id, keys] : bindings) {
        const std::optional<QStringList> stored = settings.KeyBinding(id);
        if (!stored)
            continue;
        keys.clear();
        for (const QString& text : *stored) {
            // Text that does not parse gives an empty sequence and is dropped, as is a repeated
            // key.
            const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
            if (!sequence.isEmpty() && !keys.contains(sequence))
                keys.append(sequence);
        }
    }
    return bindings;
}

void KeyMap::StoreBindings(const Bindings& bindings) {
    DesktopSettings settings;
    for (const Command& command : CommandTable::Commands()) {
        const QString id = QString::fromLatin1(command.id);
        const auto found = bindings.find(id);
        // Order counts in this comparison: the default keys in another order are stored, as the
        // first one shows in the tool tip.
        if (found == bindings.end() || found->second == command.defaults) {
            settings.RemoveKeyBinding(id);
            continue;
        }
        QStringList texts;
        for (const QKeySequence& sequence : found->second)
            texts.append(sequence.toString(QKeySequence::PortableText));
        // An empty list is kept as such: the user took every key away from the command.
        settings.SetKeyBinding(id, texts);
    }
}

QString KeyMap::CommandFor(const Bindings& bindings, const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return QString();
    // If two commands hold the key, the id that sorts first wins: the map is ordered by id, not by
    // table row.
    for (const auto& [id, keys] : bindings) {
        if (keys.contains(sequence))
            return id;
    }
    return QString();
}

QKeySequence KeyMap::SequenceOf(const QKeyEvent* event) {
    const int key = event->key();
    // A modifier pressed alone is no command yet; the empty sequence matches nothing.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return QKeySequence();
    return QKeySequence(QKeyCombination(event->modifiers(), static_cast<Qt::Key>(key)));
}

QString KeyMap::CommandFor(const Bindings& bindings, const QKeyEvent* event) {
    const QKeySequence sequence = SequenceOf(event);
    QString id = CommandFor(bindings, sequence);
    // "+" comes with Shift on most layouts; letters keep Shift, it makes them another key.
    const int key = event->key();
    const bool shiftedSymbol = key > Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(key >= Qt::Key_A && key <= Qt::Key_Z);
    // Shift with + is not bound by default, so this second try drops Shift and finds + for ZoomIn.
    // Shift+R gets no second try. A binding that includes Shift was found above and wins.
    if (id.isEmpty() && shiftedSymbol && event->modifiers().testFlag(Qt::ShiftModifier))
        id = CommandFor(bindings, QKeySequence(QKeyCombination(event->modifiers() & ~Qt::ShiftModifier,
                                                               static_cast<Qt::Key>(key))));
    return id;
}

QString KeyMap::KeysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& sequence : keys)
        texts.append(sequence.toString(QKeySequence::NativeText));
    return texts.join(QStringLiteral(", "));
}

QString KeyMap::HelpHtml(const Bindings& bindings) {
    QString html;
    const std::pair<Section, const char*> sections[] = {{Section::Reading, QT_TRANSLATE_NOOP("KeyMap", "Viewing")},
                                                        {Section::Window, QT_TRANSLATE_NOOP("KeyMap", "Windows")}};
    for (const auto& [section, title] : sections) {
        html += QStringLiteral("<h3><font color=\"#004F00\">%1</font></h3>\n<ul>\n").arg(Translated(title));
        for (const Command& command : CommandTable::Commands()) {
            const auto found = bindings.find(QString::fromLatin1(command.id));
            if (command.section != section || found == bindings.end() || found->second.isEmpty())
                continue;
            // Both texts go in with one arg call, so a percent sign in a key is not taken for a
            // placeholder. Escaping keeps keys such as < and & from breaking the list.
            html += QStringLiteral("<li>%1: %2</li>\n")
                        .arg(KeysText(found->second).toHtmlEscaped(), Translated(command.description).toHtmlEscaped());
        }
        html += QStringLiteral("</ul>\n");
    }
    return html;
}

KeyMap::KeyMap(QWidget* window) : QObject(window), _window(window) {
    // Bindings come first, because Add applies them at once.
    _bindings = LoadBindings();
    for (const Command& command : CommandTable::Commands()) {
        if (command.section != Section::Window)
            continue;
        QAction* action = window->findChild<QAction*>(QLatin1String(command.actionName));
        if (!action) {
            action = new QAction(Translated(command.text), window);
            action->setObjectName(QLatin1String(command.actionName));
        }
        Add(QString::fromLatin1(command.id), action);
    }
    // Shortcut overrides go to the focused widget, so the filter sits on the application to see
    // them ahead of the view.
    qApp->installEventFilter(this);
}

void KeyMap::Add(const QString& id, QAction* action) {
    // Shortcuts of an action work while a widget holding it is shown: the window always is.
    _window->addAction(action);
    // Plain pointers are kept and Reload uses them, so an action must live as long as this map.
    // Adding an id again replaces its action.
    _actions[id] = action;
    Apply(id, action);
}

QAction* KeyMap::Action(const QString& id) const {
    const auto found = _actions.find(id);
    return found == _actions.end() ? nullptr : found->second;
}

void KeyMap::Reload() {
    _bindings = LoadBindings();
    Apply();
}

void KeyMap::Apply() {
    for (const auto& [id, action] : _actions)
        Apply(id, action);
}

void KeyMap::Apply(const QString& id, QAction* action) {
    // An id with no entry gets an empty list here, which clears the action's shortcuts.
    const QList<QKeySequence>& keys = _bindings[id];
    action->setShortcuts(keys);
    QString text = action->text();
    // The mnemonic mark goes and only the first key is shown: "&Open" becomes "Open (Ctrl+O)".
    text.remove(QLatin1Char('&'));
    action->setToolTip(keys.isEmpty() ? text
                                      : QStringLiteral("%1 (%2)").arg(text, keys.front().toString(QKeySequence::NativeText)));
}

QString KeyMap::CommandFor(const QKeyEvent* event) const {
    qCDebug(keysLog).nospace() << "Analyzing key press with count " << event->count() << " and text \""
                               << qUtf8Printable(event->text()) << "\"...";
    if (event->count() != 1)
        return QString();
    const QString id = CommandFor(_bindings, event);
    qCDebug(keysLog).nospace() << "Key " << event->key() << " with modifiers " << event->modifiers().toInt()
                               << " is command " << (id.isEmpty() ? QStringLiteral("(none)") : id);
    return id;
}

bool KeyMap::Trigger(const QKeyEvent* event) {
    // No command means an empty id, which finds no action. A disabled action ignores the trigger,
    // yet the key still counts as handled.
    QAction* action = Action(CommandFor(event));
    if (!action)
        return false;
    action->trigger();
    return true;
}

bool KeyMap::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        // Views in other windows, a dialog's list for instance, are left to Qt.
        if (view && view->window() == _window && ItemViewKeepsKey(static_cast<QKeyEvent*>(event))) {
            // Taken here, so nothing on the way can undo it: the key then comes to the view.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
