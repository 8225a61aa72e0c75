#pragma once

#include <QImageIOHandler>
#include <QSize>

// Reads the first image of an AVIF file through libavif.
class AvifImageHandler : public QImageIOHandler {
public:
    static bool CanRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

private:
    QSize _scaledSize;
};
