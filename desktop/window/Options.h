#pragma once

#include "ui_Options.h"

#include <QDialog>

class KeyBindingsPage;
class QCheckBox;

// Edits the viewing defaults held by the comic state; nothing is written unless
// the user confirms.
class Options : public QDialog {
    Q_OBJECT

public:
    explicit Options(QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    void AddPages();

    Ui_Options ui;
    KeyBindingsPage* _keysPage = nullptr;
    QCheckBox* _versionCheck = nullptr;
    QCheckBox* _reopenComics = nullptr;
    QCheckBox* _cropBorders = nullptr;
    QCheckBox* _continuousGap = nullptr;
    QCheckBox* _keepSmallPages = nullptr;
};
