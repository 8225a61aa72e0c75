#pragma once

#include "WholeFileImageHandler.h"

// Reads the first image of an AVIF file through libavif.
class AvifImageHandler : public WholeFileImageHandler {
public:
    bool canRead() const override;

protected:
    bool ReadSize(const QByteArray& bytes, QSize* size) const override;
    bool ReadImage(const QByteArray& bytes, QImage* image) const override;
};
