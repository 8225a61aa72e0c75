#pragma once

#include "reading/ComicImageReader.h"

#include <QLabel>
#include <QPixmap>

#include <deque>
#include <map>
#include <memory>
#include <string>

class QByteArray;

// A label that shows one image as large as fits, keeping its aspect ratio. It can
// read a comic page itself in the background; requests made while a read runs
// wait, and only the newest of them is read next.
class PreviewLabel : public QLabel {
    Q_OBJECT

public:
    explicit PreviewLabel(QWidget* parent = nullptr);
    ~PreviewLabel() override;

    // file null: the comic's title image.
    void SetImage(const char* path, const char* file);
    void SetImage(const QPixmap& image);
    void SetImage(QByteArray& bytes);

    void AddData(const char* key, const char* value);
    std::string Data(const char* key) const;

public slots:
    void ImageReader(ComicImageReader* reader, bool success, QImage* map);

signals:
    void Clicked(PreviewLabel* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ReadRequest {
        std::string path;
        std::string file;
        bool titleImage;
    };

    void StartReader(const ReadRequest& request);
    void ShowScaledImage();

    bool _pressed = false;
    std::map<std::string, std::string> _data;
    QString _failText;
    std::unique_ptr<QPixmap> _image;
    ComicImageReaderPointer _reader;
    std::deque<ReadRequest> _queue;
    bool _reading = false;
};
