/*
 * Edits a private copy of the key bindings, loaded when the page is built, and shows it in a table
 * with one row per command. A button click turns the selected row into a command id and passes it
 * to AddKey, ClearKeys or RestoreDefaults, which change the copy and then have ShowKeys redraw
 * that row. AddKey and RestoreDefaults both look for a key's present holder first, so neither
 * gives a command a key that another one has. Ids that the command table does not know are
 * ignored.
 */
#include "window/KeyBindingsPage.h"

#include "common/UserDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The id sits on the item in column 0, so a row is recognised by its command and not by its
// translated text.
const int idRole = Qt::UserRole;

// Looks the text up in the "KeyMap" translation context, not in the one this class's tr() uses.
QString Description(const CommandTable::Command& command) {
    return QCoreApplication::translate("KeyMap", command.description);
}
} // namespace

KeyBindingsPage::KeyBindingsPage(QWidget* parent) : QWidget(parent), _bindings(KeyMap::LoadBindings()) {
    setObjectName("keyBindingsPage");
    _table = new QTableWidget(static_cast<int>(CommandTable::Commands().size()), 2, this);
    _table->setObjectName("tableKeys");
    _table->setHorizontalHeaderLabels({tr("Command"), tr("Keys")});
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    _table->verticalHeader()->hide();
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are for display only; a key edited in place would never reach _bindings.
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int row = 0;
    for (const CommandTable::Command& command : CommandTable::Commands()) {
        auto* name = new QTableWidgetItem(Description(command));
        name->setData(idRole, QString::fromLatin1(command.id));
        _table->setItem(row, 0, name);
        _table->setItem(row, 1, new QTableWidgetItem());
        // Comes after both setItem calls, because ShowKeys finds the row by the id in column 0 and
        // skips a row that has no item in column 1.
        ShowKeys(QString::fromLatin1(command.id));
        ++row;
    }

    _keyEdit = new QKeySequenceEdit(this);
    _keyEdit->setObjectName("keySequenceEdit");
    _addButton = new QPushButton(tr("Add Key"), this);
    _addButton->setObjectName("pushButtonAddKey");
    _clearButton = new QPushButton(tr("Remove Keys"), this);
    _clearButton->setObjectName("pushButtonRemoveKeys");
    _defaultsButton = new QPushButton(tr("Defaults"), this);
    _defaultsButton->setObjectName("pushButtonDefaultKeys");

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(new QLabel(tr("New key:"), this));
    editRow->addWidget(_keyEdit, 1);
    editRow->addWidget(_addButton);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(_clearButton);
    buttonRow->addWidget(_defaultsButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_table, 1);
    layout->addLayout(editRow);
    layout->addLayout(buttonRow);

    connect(_addButton, &QPushButton::clicked, this, &KeyBindingsPage::AddClicked);
    connect(_clearButton, &QPushButton::clicked, this, &KeyBindingsPage::ClearClicked);
    connect(_defaultsButton, &QPushButton::clicked, this, &KeyBindingsPage::DefaultsClicked);
    connect(_table, &QTableWidget::itemSelectionChanged, this, &KeyBindingsPage::SelectionChanged);
    _table->selectRow(0);
    // Called by hand as well, since an empty table has no row to select and would send no signal;
    // the buttons are then switched off here. The buttons must exist by now.
    SelectionChanged();
}

// Only the first press of a sequence counts: "Ctrl+K, Ctrl+B" in the field adds Ctrl+K. An unknown
// id or an empty key gives false without a message; a key held by another command gives false
// after one.
bool KeyBindingsPage::AddKey(const QString& id, const QKeySequence& key) {
    if (!CommandTable::Find(id) || key.isEmpty())
        return false;
    // One key press per binding: the window's keys are single presses.
    const QKeySequence single(key[0]);
    const QString holder = KeyMap::CommandFor(_bindings, single);
    // A key the command already has counts as success, but is not appended a second time.
    if (holder == id)
        return true;
    if (!holder.isEmpty()) {
        UserDialogs::MessageRequest request;
        request.parent = this;
        request.icon = QMessageBox::Warning;
        request.title = tr("Keys");
        request.text = tr("%1 is already the key of \"%2\". Take it away from there first.")
                           .arg(single.toString(QKeySequence::NativeText), Description(*CommandTable::Find(holder)));
        request.buttons = QMessageBox::Ok;
        UserDialogs::ShowMessage(request);
        return false;
    }
    // No command holds the key at this point, which keeps it to a single holder.
    _bindings[id].append(single);
    ShowKeys(id);
    return true;
}

// Leaves the command with an empty list, so its defaults do not come back by themselves. The keys
// are free for other commands from then on.
void KeyBindingsPage::ClearKeys(const QString& id) {
    if (!CommandTable::Find(id))
        return;
    _bindings[id].clear();
    ShowKeys(id);
}

// Replaces the whole list, so keys the user added to the command go too. With defaults A and B,
// and B now given to another command, the command ends up with A alone and no message is shown.
void KeyBindingsPage::RestoreDefaults(const QString& id) {
    const CommandTable::Command* command = CommandTable::Find(id);
    if (!command)
        return;
    // The defaults come back only where no other command took them meanwhile.
    QList<QKeySequence> keys;
    for (const QKeySequence& key : command->defaults) {
        const QString holder = KeyMap::CommandFor(_bindings, key);
        // A default that the command itself still holds has to pass as well, or restoring would
        // drop it.
        if (holder.isEmpty() || holder == id)
            keys.append(key);
    }
    _bindings[id] = keys;
    ShowKeys(id);
}

// The field is emptied only on success; a refused key stays there for the user to change.
void KeyBindingsPage::AddClicked() {
    if (AddKey(SelectedCommand(), _keyEdit->keySequence()))
        _keyEdit->clear();
}

void KeyBindingsPage::ClearClicked() { ClearKeys(SelectedCommand()); }

void KeyBindingsPage::DefaultsClicked() { RestoreDefaults(SelectedCommand()); }

void KeyBindingsPage::SelectionChanged() {
    const bool selected = !SelectedCommand().isEmpty();
    _addButton->setEnabled(selected);
    _clearButton->setEnabled(selected);
    _defaultsButton->setEnabled(selected);
}

// Selecting a row returns the items of both its columns, and the id is on the one in column 0.
// Empty when no row is selected, which SelectionChanged uses to switch the buttons off.
QString KeyBindingsPage::SelectedCommand() const {
    const QList<QTableWidgetItem*> items = _table->selectedItems();
    for (const QTableWidgetItem* item : items) {
        if (item->column() == 0)
            return item->data(idRole).toString();
    }
    return QString();
}

void KeyBindingsPage::ShowKeys(const QString& id) {
    for (int row = 0; row < _table->rowCount(); ++row) {
        QTableWidgetItem* name = _table->item(row, 0);
        if (name && name->data(idRole).toString() == id && _table->item(row, 1))
            _table->item(row, 1)->setText(KeyMap::KeysText(_bindings[id]));
    }
}
