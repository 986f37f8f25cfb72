// The file name taken from a download server's Content-Disposition header: whatever the header holds, the
// name is one plain component that stays inside the packages folder.
#include "update/content_disposition.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view header(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> name = PackageFileName(header);
    if (!name)
        return 0;
    if (name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        std::abort();
    // The name is the text between the first two quotes, with nothing added.
    if (header.find(*name) == std::string_view::npos || name->find('"') != std::string::npos)
        std::abort();
    return 0;
}
