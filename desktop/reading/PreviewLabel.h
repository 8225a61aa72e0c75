#pragma once

#include <QLabel>
#include <QPixmap>

#include <memory>

class QByteArray;

// A label that shows one image as large as fits, keeping its aspect ratio, scaled
// again from the full image whenever the label changes size.
class PreviewLabel : public QLabel {
    Q_OBJECT

public:
    explicit PreviewLabel(QWidget* parent = nullptr);
    ~PreviewLabel() override;

    void SetImage(const QPixmap& image);
    void SetImage(QByteArray& bytes);

signals:
    void Clicked(PreviewLabel* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowScaledImage();

    bool _pressed = false;
    std::unique_ptr<QPixmap> _image;
};
