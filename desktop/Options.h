#pragma once

#include "ui_Options.h"

#include <QDialog>

// Edits the viewing defaults held by the comic state; nothing is written unless
// the user confirms.
class Options : public QDialog {
    Q_OBJECT

public:
    explicit Options(QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    Ui_Options ui;
};
