#pragma once

// Shared body of the ZIP and RAR comic targets: open, list, then read every page and
// every other entry. Only the library's own errors may come out of a read; anything
// else (another exception, a crash, a sanitizer report) is a finding.

#include "ComicFile.h"
#include "FuzzFile.h"
#include "VException.h"

#include <memory>

namespace FuzzSupport {

template <typename Call> void Expecting(Call call) {
    try {
        call();
    } catch (const Velloran::VException&) {
    }
}

inline void ReadComic(const std::string& path, bool withPassword) {
    // Bytes that read as another kind (a PDF signature, say) are refused by the factory itself.
    std::unique_ptr<Velloran::ComicFile> comic;
    Expecting([&] { comic.reset(Velloran::ComicFile::CreateComicFile(path.c_str())); });
    if (!comic)
        return;
    if (withPassword)
        comic->SetPassword("secret");
    bool listed = false;
    Expecting([&] {
        comic->Initialize(Velloran::PageOrderNatural);
        listed = true;
    });
    if (!listed)
        return;
    for (int page = 0; page < comic->NumberOfPages(); ++page)
        Expecting([&] {
            Velloran::VByteArray out;
            comic->GetPage(page, out);
            if (out.Size() > Velloran::ComicFile::MaximumEntryBytes)
                std::abort();
        });
    for (const std::string& name : comic->NonImageList())
        Expecting([&] {
            Velloran::VByteArray out;
            comic->GetFile(name.c_str(), out);
        });
    Expecting([&] {
        Velloran::VByteArray out;
        comic->GetComicInformation(out);
    });
}

} // namespace FuzzSupport
