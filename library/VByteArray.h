#pragma once

#include <cstddef>
#include <vector>

namespace Velloran {

// Owned, contiguous bytes with value semantics: whole files and archive entries
// travel between modules in it.
class VByteArray {
public:
    VByteArray() = default;
    VByteArray(long size, char fill);
    VByteArray(const char* data, long length);

    void Append(const char* data, long length);
    void Append(char byte);
    void Append(const VByteArray& other);
    void Clear();
    const char* ConstData() const;
    char* Data();
    long Size() const;
    void Resize(long size, char fill);
    // Room for `capacity` bytes without filling them, so a claimed size costs no
    // memory until data arrives.
    void Reserve(long capacity);

    char& operator[](long index) { return _bytes[static_cast<std::size_t>(index)]; }
    const char& operator[](long index) const { return _bytes[static_cast<std::size_t>(index)]; }

private:
    std::vector<char> _bytes;
};

} // namespace Velloran
