/*
 * Opens through minizip's stdio functions, which get the path's bytes as they are.
 */
#include "platform/zip_file_open.h"

namespace platform {

voidpf OpenZipFile(zlib_filefunc64_def& functions, const char* utf8Path, int mode) {
    fill_fopen64_filefunc(&functions);
    return functions.zopen64_file(functions.opaque, utf8Path, mode);
}

} // namespace platform
