#pragma once

#include "ui_Options.h"

#include <QDialog>

class KeyBindingsPage;
class QCheckBox;
class ReaderSettings;

// Edits the options held by the reader's settings; nothing is written unless the user
// confirms, and then everything through those settings (the keys through the key map).
class Options : public QDialog {
    Q_OBJECT

public:
    explicit Options(ReaderSettings& settings, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    void AddPages();

    ReaderSettings& _settings;
    Ui_Options ui;
    KeyBindingsPage* _keysPage = nullptr;
    QCheckBox* _versionCheck = nullptr;
    QCheckBox* _reopenComics = nullptr;
    QCheckBox* _cropBorders = nullptr;
    QCheckBox* _continuousGap = nullptr;
    QCheckBox* _keepSmallPages = nullptr;
};
