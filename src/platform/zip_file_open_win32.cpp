/*
 * Opens through minizip's wide Win32 functions, which expect a wchar_t path behind the untyped
 * pointer; a null, empty or invalid path gives nullptr.
 */
#include "platform/zip_file_open.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <iowin32.h>

#include <string>

namespace platform {

voidpf OpenZipFile(zlib_filefunc64_def& functions, const char* utf8Path, int mode) {
    fill_win32_filefunc64W(&functions);
    const std::wstring wide = Widen(utf8Path != nullptr ? utf8Path : "");
    return wide.empty() ? nullptr : functions.zopen64_file(functions.opaque, wide.c_str(), mode);
}

} // namespace platform
