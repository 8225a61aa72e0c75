#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

// What the AVIF and JPEG XL handlers share: the whole file is handed to a library
// decoder, the size comes from the header alone, and a scaled size asked for is
// met by scaling the decoded picture smoothly.
class WholeFileImageHandler : public QImageIOHandler {
public:
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    // Whether a picture of this declared size fits the image reader's allocation
    // limit (four bytes a pixel); checked before the library decodes or allocates.
    static bool WithinAllocationLimit(quint64 width, quint64 height);

protected:
    // The size asked for; a handler that decodes straight to it saves the scale after.
    QSize WantedSize() const { return _scaledSize; }
    // The picture's size from the header, without decoding pixels.
    virtual bool ReadSize(const QByteArray& bytes, QSize* size) const = 0;
    virtual bool ReadImage(const QByteArray& bytes, QImage* image) const = 0;

private:
    QSize _scaledSize;
};
