#pragma once

#include <QDialog>

// Stand-in until the options dialog lands.
class Options : public QDialog {
    Q_OBJECT
public:
    explicit Options(QWidget* parent);
};
