#pragma once

#include "WholeFileImageHandler.h"

// Reads the first frame of a JPEG XL file through libjxl.
class JxlImageHandler : public WholeFileImageHandler {
public:
    bool canRead() const override;

protected:
    bool ReadSize(const QByteArray& bytes, QSize* size) const override;
    bool ReadImage(const QByteArray& bytes, QImage* image) const override;
};
