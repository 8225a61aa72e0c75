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

using Command = KeyCommands::KeyCommand;
using Section = KeyMap::Section;

QKeySequence Key(QKeyCombination combination) { return QKeySequence(combination); }

std::vector<KeyMap::Command> BuildCommands() {
    const auto ctrl = Qt::ControlModifier;
    // Viewing first, then the window: the key help lists them in this order.
    return {
        {"PageForward", "action_PageFoward", "Forward", "Next page", Section::Viewing, Command::PageForward,
         {Key(Qt::Key_BracketRight), Key(Qt::Key_Forward)}},
        {"PageBack", "action_PageBack", "Back", "Previous page", Section::Viewing, Command::PageBack,
         {Key(Qt::Key_BracketLeft), Key(Qt::Key_Back)}},
        {"PageRight", "action_PageRight", "Page Right",
         "Turn toward the right (back in right-to-left reading)", Section::Viewing, Command::PageRight,
         {Key(Qt::Key_Right)}},
        {"PageLeft", "action_PageLeft", "Page Left", "Turn toward the left (forward in right-to-left reading)",
         Section::Viewing, Command::PageLeft, {Key(Qt::Key_Left)}},
        {"FirstPage", "action_FirstPage", "First Page", "First page", Section::Viewing, Command::FirstPage,
         {Key(ctrl | Qt::Key_Home)}},
        {"LastPage", "action_LastPage", "Last Page", "Last page", Section::Viewing, Command::LastPage,
         {Key(ctrl | Qt::Key_End), Key(Qt::Key_End)}},
        {"GoToPage", "action_GoToPage", "Go to Page...", "Go to a page", Section::Viewing, Command::GoToPage,
         {Key(ctrl | Qt::Key_G)}},
        {"OnePage", "action_OnePage", "One Page", "One page view", Section::Viewing, Command::OnePage,
         {Key(Qt::Key_1)}},
        {"TwoPages", "action_TwoPages", "Two Pages", "Two page horizontal view", Section::Viewing,
         Command::TwoPages, {Key(Qt::Key_2)}},
        {"ContinuousView", "action_ContinuousView", "Continuous", "Continuous view, pages one under another",
         Section::Viewing, Command::ContinuousView, {Key(Qt::Key_3)}},
        {"FitWidth", "action_FitWidth", "Fit Width", "Fit to width", Section::Viewing, Command::FitWidth,
         {Key(Qt::Key_4)}},
        {"FitHeight", "action_FitHeight", "Fit Height", "Fit to height", Section::Viewing, Command::FitHeight,
         {Key(Qt::Key_5)}},
        {"FitAll", "action_FitAll", "Fit All", "Fit to width and height", Section::Viewing, Command::FitAll,
         {Key(Qt::Key_6)}},
        {"ZoomIn", "action_ZoomIn", "Zoom In", "Zoom in", Section::Viewing, Command::ZoomIn, {Key(Qt::Key_Plus)}},
        {"ZoomOut", "action_ZoomOut", "Zoom Out", "Zoom out", Section::Viewing, Command::ZoomOut,
         {Key(Qt::Key_Minus)}},
        {"ZoomReset", "action_ZoomReset", "Reset Zoom", "Reset the zoom", Section::Viewing, Command::ZoomReset,
         {Key(ctrl | Qt::Key_0)}},
        {"RightToLeft", "action_RightToLeft", "Right to Left", "Read this comic right to left", Section::Viewing,
         Command::RightToLeft, {Key(Qt::Key_R)}},
        {"SpreadOffset", "action_SpreadOffset", "Spread Offset", "Shift this comic's spreads by one page",
         Section::Viewing, Command::SpreadOffset, {Key(Qt::Key_S)}},
        {"CropBorders", "action_CropBorders", "Crop Borders", "Crop white or black page borders",
         Section::Viewing, Command::CropBorders, {Key(Qt::Key_C)}},
        {"RotateRight", "action_RotateRight", "Rotate Right", "Turn the pages a quarter clockwise",
         Section::Viewing, Command::RotateRight, {Key(ctrl | Qt::Key_Right)}},
        {"RotateLeft", "action_RotateLeft", "Rotate Left", "Turn the pages a quarter counter-clockwise",
         Section::Viewing, Command::RotateLeft, {Key(ctrl | Qt::Key_Left)}},
        {"FullScreen", "action_FullScreen", "Full", "Enter/exit full screen", Section::Viewing,
         Command::FullScreen, {Key(Qt::Key_F11)}},

        {"OpenComic", "action_Open", "&Open", "Open a comic file directly", Section::Window, Command::OpenComic,
         {Key(ctrl | Qt::Key_O)}},
        {"ShowRecent", "action_Recent", "Recent", "Open the recent list", Section::Window, Command::ShowRecent,
         {Key(ctrl | Qt::Key_R)}},
        {"SearchLibrary", "action_SearchLibrary", "Search Libraries", "Search your library", Section::Window,
         Command::SearchLibrary, {Key(ctrl | Qt::Key_F)}},
        {"ToggleLibraries", "action_Libraries", "&Libraries", "Show/hide your library", Section::Window,
         Command::ToggleLibraries, {Key(ctrl | Qt::Key_L)}},
        {"ToggleTabs", "action_Labels", "Tabs", "Show/hide comic tabs", Section::Window, Command::ToggleTabs,
         {Key(ctrl | Qt::Key_T)}},
        {"NextTab", "action_NextTab", "Next Tab", "Switch between comic tabs", Section::Window, Command::NextTab,
         {Key(ctrl | Qt::Key_Tab)}},
        {"ShowOptions", "actionOptions", "Options", "Show the options dialog", Section::Window,
         Command::ShowOptions, {Key(ctrl | Qt::Key_P)}},
        {"CloseComic", "action_CloseTab", "Close Tab", "Close the selected comic", Section::Window,
         Command::CloseComic, {Key(ctrl | Qt::Key_C), Key(ctrl | Qt::Key_W)}},
        {"Quit", "action_Close", "&Quit", "Quit", Section::Window, Command::Quit, {Key(ctrl | Qt::Key_Q)}},
        {"Home", "action_Home", "&Home", "Home", Section::Window, Command::Home,
         {Key(Qt::Key_Home), Key(Qt::Key_F1), Key(ctrl | Qt::Key_H)}},
    };
}

QString Translated(const char* text) { return QCoreApplication::translate("KeyMap", text); }

// Keys an item view (the library tree, say) moves or searches with: it keeps them even
// where they are a window shortcut, as it did when the window only saw unused keys.
bool ItemViewKeepsKey(const QKeyEvent* event) {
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
        return !event->text().isEmpty() && event->text().at(0).isPrint();
    }
}

} // namespace

const std::vector<KeyMap::Command>& KeyMap::Commands() {
    static const std::vector<Command> commands = BuildCommands();
    return commands;
}

const KeyMap::Command* KeyMap::Find(const QString& id) {
    for (const Command& command : Commands()) {
        if (id == QLatin1String(command.id))
            return &command;
    }
    return nullptr;
}

KeyMap::Bindings KeyMap::DefaultBindings() {
    Bindings bindings;
    for (const Command& command : Commands())
        bindings[QString::fromLatin1(command.id)] = command.defaults;
    return bindings;
}

KeyMap::Bindings KeyMap::LoadBindings() {
    Bindings bindings = DefaultBindings();
    const DesktopSettings settings;
    for (auto& [id, keys] : bindings) {
        const std::optional<QStringList> stored = settings.KeyBinding(id);
        if (!stored)
            continue;
        keys.clear();
        for (const QString& text : *stored) {
            const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
            if (!sequence.isEmpty() && !keys.contains(sequence))
                keys.append(sequence);
        }
    }
    return bindings;
}

void KeyMap::StoreBindings(const Bindings& bindings) {
    DesktopSettings settings;
    for (const Command& command : Commands()) {
        const QString id = QString::fromLatin1(command.id);
        const auto found = bindings.find(id);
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
    for (const auto& [id, keys] : bindings) {
        if (keys.contains(sequence))
            return id;
    }
    return QString();
}

QKeySequence KeyMap::SequenceOf(const QKeyEvent* event) {
    const int key = event->key();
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
    const std::pair<Section, const char*> sections[] = {{Section::Viewing, "Viewing"}, {Section::Window, "Windows"}};
    for (const auto& [section, title] : sections) {
        html += QStringLiteral("<h3><font color=\"#004F00\">%1</font></h3>\n<ul>\n").arg(Translated(title));
        for (const Command& command : Commands()) {
            const auto found = bindings.find(QString::fromLatin1(command.id));
            if (command.section != section || found == bindings.end() || found->second.isEmpty())
                continue;
            html += QStringLiteral("<li>%1: %2</li>\n")
                        .arg(KeysText(found->second).toHtmlEscaped(), Translated(command.description).toHtmlEscaped());
        }
        html += QStringLiteral("</ul>\n");
    }
    return html;
}

KeyMap::KeyMap(QWidget* window) : QObject(window), _window(window) {
    for (const Command& command : Commands()) {
        QAction* action = window->findChild<QAction*>(QLatin1String(command.actionName));
        if (!action) {
            action = new QAction(Translated(command.text), window);
            action->setObjectName(QLatin1String(command.actionName));
        }
        // Shortcuts of an action work while a widget holding it is shown: the window always is.
        window->addAction(action);
        _actions[QString::fromLatin1(command.id)] = action;
    }
    _bindings = LoadBindings();
    Apply();
    qApp->installEventFilter(this);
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
    for (const auto& [id, action] : _actions) {
        const QList<QKeySequence>& keys = _bindings[id];
        action->setShortcuts(keys);
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        action->setToolTip(keys.isEmpty() ? text
                                          : QStringLiteral("%1 (%2)").arg(text, keys.front().toString(QKeySequence::NativeText)));
    }
}

bool KeyMap::Trigger(const QKeyEvent* event) {
    if (event->count() != 1)
        return false;
    QAction* action = Action(CommandFor(_bindings, event));
    if (!action)
        return false;
    action->trigger();
    return true;
}

bool KeyMap::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view && view->window() == _window && ItemViewKeepsKey(static_cast<QKeyEvent*>(event))) {
            // Taken here, so nothing on the way can undo it: the key then comes to the view.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

KeyCommands::KeyCommand KeyMap::CommandForKeyPress(QKeyEvent* event) {
    if (!event)
        return KeyCommands::None;
    qCDebug(keysLog).nospace() << "Analyzing key press with count " << event->count() << " and text \""
                               << qUtf8Printable(event->text()) << "\"...";
    // Compressed auto-repeat.
    if (event->count() != 1)
        return KeyCommands::None;
    const QString id = CommandFor(LoadBindings(), event);
    qCDebug(keysLog).nospace() << "Key " << event->key() << " with modifiers " << event->modifiers().toInt()
                               << " is command " << (id.isEmpty() ? QStringLiteral("(none)") : id);
    const Command* command = Find(id);
    return command ? command->keyCommand : KeyCommands::None;
}
