/*
 * Combines an image label and a name label from a generated form and passes pictures, text and key
 * data on to them, keeping no copy itself.
 */
#pragma once

#include "ui_DescribedPreviewLabel.h"

#include <QWidget>

#include <string>

class PreviewLabel;

// A PreviewLabel with a caption underneath; one per page in the page browser.
class DescribedPreviewLabel : public QWidget {
    Q_OBJECT

public:
    explicit DescribedPreviewLabel(QWidget* parent = nullptr);

    void SetPixmap(const QPixmap& pixmap);
    void SetText(std::string text);
    std::string Text() const;
    void AddData(const char* key, const char* value);
    std::string Data(const char* key) const;

    PreviewLabel* ImageLabel() const { return _ui.labelImage; }
    QLabel* NameLabel() const { return _ui.labelName; }

public slots:
    // Replaces the inner label with this widget as the sender, so listeners receive the whole
    // entry.
    void ImageClicked(PreviewLabel* sender);

signals:
    void Clicked(DescribedPreviewLabel* sender);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_DescribedPreviewLabel _ui;
};
