#pragma once

#include "commands/KeyMap.h"

#include <QWidget>

class QKeySequenceEdit;
class QPushButton;
class QTableWidget;

// The Keys page of the options: every command with its keys, and a key field to give the
// selected command another key, take its keys away or give it back its defaults. A key
// that another command holds is refused with a message. Nothing is stored here; the
// dialog stores Bindings() when the user confirms.
class KeyBindingsPage : public QWidget {
    Q_OBJECT

public:
    explicit KeyBindingsPage(QWidget* parent = nullptr);

    const KeyMap::Bindings& Bindings() const { return _bindings; }

    // What the buttons do for the selected command; false when a key was refused.
    bool AddKey(const QString& id, const QKeySequence& key);
    void ClearKeys(const QString& id);
    void RestoreDefaults(const QString& id);

private slots:
    void AddClicked();
    void ClearClicked();
    void DefaultsClicked();
    void SelectionChanged();

private:
    QString SelectedCommand() const;
    void ShowKeys(const QString& id);

    KeyMap::Bindings _bindings;
    QTableWidget* _table = nullptr;
    QKeySequenceEdit* _keyEdit = nullptr;
    QPushButton* _addButton = nullptr;
    QPushButton* _clearButton = nullptr;
    QPushButton* _defaultsButton = nullptr;
};
