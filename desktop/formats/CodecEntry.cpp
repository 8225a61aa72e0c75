// The codec module's entry: the table the program looks up after loading the module.
#include "AvifImageHandler.h"
#include "CodecTable.h"
#include "JxlImageHandler.h"
#include "PopplerPdfPages.h"

#include <string>

namespace {

QImageIOHandler* MakeAvif() { return new AvifImageHandler(); }
QImageIOHandler* MakeJxl() { return new JxlImageHandler(); }

PdfPages* OpenPdf(const char* path, const char* password, std::size_t passwordLength, PdfPages::Opening* opening) {
    return PopplerPdfPages::Open(path, std::string(password, passwordLength), *opening);
}

const CodecTable table{CodecTable::CurrentVersion, &MakeAvif, &MakeJxl, &OpenPdf};

} // namespace

extern "C" __attribute__((visibility("default"))) const CodecTable* TessarineCodecTable() { return &table; }
