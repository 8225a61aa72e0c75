#pragma once

#include <QImageIOHandler>
#include <QSize>

// Reads the first frame of a JPEG XL file through libjxl.
class JxlImageHandler : public QImageIOHandler {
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
