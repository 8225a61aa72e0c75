// RAR comics: any bytes as a .cbr, listed and read page by page; inputs of odd length
// are read with a password, so encrypted archives go through decryption too.
#include "ComicArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::ReadComic(FuzzSupport::WriteScratch("input.cbr", data, size), size % 2 == 1);
    return 0;
}
