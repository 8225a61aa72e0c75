// ZIP comics: any bytes as a .cbz, listed and read page by page.
#include "ComicArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::ReadComic(FuzzSupport::WriteScratch("input.cbz", data, size), false);
    return 0;
}
