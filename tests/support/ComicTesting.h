#pragma once

// Small helpers the archive tests share: buffer contents, opened comics and the
// message of an expected file error.

#include "ComicFile.h"
#include "FileException.h"
#include "VByteArray.h"

#include <memory>
#include <string>

namespace TestSupport {

inline std::string Bytes(const Velloran::VByteArray& array) { return std::string(array.ConstData(), array.Size()); }

// A comic made by the factory and listed, ready for page reads.
inline std::unique_ptr<Velloran::ComicFile> Open(const std::string& path) {
    return Velloran::ComicFile::OpenComicFile(path.c_str(), Velloran::PageOrderNatural);
}

// The message of the FileException the call raises, or "no exception".
template <typename Call> std::string FileFailure(Call call) {
    try {
        call();
    } catch (const Velloran::FileException& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace TestSupport
