#pragma once

#include <QMainWindow>

class Orvandel : public QMainWindow {
    Q_OBJECT
public:
    explicit Orvandel(QWidget* parent = nullptr) : QMainWindow(parent) { _instance = this; }
    ~Orvandel() override { _instance = nullptr; }
    static Orvandel* Instance() { return _instance; }

private:
    static Orvandel* _instance;
};
