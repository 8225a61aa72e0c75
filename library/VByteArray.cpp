/*
 * Puts signed lengths in front of a vector of chars, which does all the storage work.
 */
#include "VByteArray.h"

#include <stdexcept>

namespace Velloran {

namespace {
// Without this check a negative length would convert to a huge unsigned one.
size_t CheckedSize(long size) {
    if (size < 0)
        throw std::length_error("VByteArray: negative size");
    return static_cast<size_t>(size);
}
} // namespace

VByteArray::VByteArray(long size, char fill) : _bytes(CheckedSize(size), fill) {}

// With length 0 the data pointer is not read, so it may be null.
VByteArray::VByteArray(const char* data, long length) {
    if (CheckedSize(length) > 0)
        _bytes.assign(data, data + length);
}

// Negative lengths are ignored here, whereas the constructors throw.
void VByteArray::Append(const char* data, long length) {
    if (length <= 0)
        return;
    _bytes.insert(_bytes.end(), data, data + length);
}

void VByteArray::Append(char byte) { _bytes.push_back(byte); }

void VByteArray::Append(const VByteArray& other) { Append(other.ConstData(), other.Size()); }

void VByteArray::Clear() { _bytes.clear(); }

const char* VByteArray::ConstData() const { return _bytes.data(); }

char* VByteArray::Data() { return _bytes.data(); }

long VByteArray::Size() const { return static_cast<long>(_bytes.size()); }

// The fill reaches only bytes added by growing; shrinking drops the tail.
void VByteArray::Resize(long size, char fill) { _bytes.resize(CheckedSize(size), fill); }

void VByteArray::Reserve(long capacity) { _bytes.reserve(CheckedSize(capacity)); }

} // namespace Velloran
