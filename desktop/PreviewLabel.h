/*
 * Declares a QLabel that is given a path to display.
 */
#pragma once

#include <QLabel>

class PreviewLabel : public QLabel {
    Q_OBJECT
public:
    explicit PreviewLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    void SetImage(const char* path, const char* file);
};
