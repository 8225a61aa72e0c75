#pragma once

#include <QColor>
#include <QWidget>

// A colour swatch; clicking it asks the user for a new colour.
class ColorPicker : public QWidget {
    Q_OBJECT

public:
    explicit ColorPicker(QWidget* parent = nullptr);

    void SetColor(QColor color);
    QColor Color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor _color;
    bool _pressed;
};
