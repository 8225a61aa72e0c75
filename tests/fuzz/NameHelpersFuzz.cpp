// The name helpers on any text: display names, extensions and the reader choice.
#include "ArgumentException.h"
#include "ComicFile.h"
#include "ComicUtilities.h"
#include "FileFormatException.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Velloran;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name(text.c_str()); // as the helpers see it through a C string

    ComicUtilities::GetPrettyComicName(text);

    const std::string extension = ComicUtilities::GetFileExtension(name.c_str());
    // The extension is the tail of the name after its last dot.
    if (!extension.empty() && (extension.size() >= name.size() || name[name.size() - extension.size() - 1] != '.'))
        std::abort();
    const int kind = ComicFile::ClassifyFileExtension(extension.c_str());
    if (kind < ComicFile::ComicFileTypeZip || kind > ComicFile::ComicFileTypePdf)
        std::abort();

    try {
        std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(name.c_str()));
    } catch (const ArgumentException&) {
    } catch (const FileFormatException&) {
    }
    return 0;
}
