#pragma once

#include <QWidget>

#include <memory>
#include <string>

class PreviewLabel;
class QLabel;
class Ui_DescribedPreviewLabel;

// A PreviewLabel with a caption underneath; one per page in the page browser.
class DescribedPreviewLabel : public QWidget {
    Q_OBJECT

public:
    explicit DescribedPreviewLabel(QWidget* parent = nullptr);
    ~DescribedPreviewLabel() override;

    void SetPixmap(const QPixmap& pixmap);
    void SetText(std::string text);
    std::string Text() const;
    void AddData(const char* key, const char* value);
    std::string Data(const char* key) const;

    PreviewLabel* ImageLabel() const;
    QLabel* NameLabel() const;

public slots:
    void ImageClicked(PreviewLabel* sender);

signals:
    void Clicked(DescribedPreviewLabel* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click on the caption counts as a click on the picture.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui_DescribedPreviewLabel> _ui;
    bool _captionPressed = false;
};
