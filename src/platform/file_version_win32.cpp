/*
 * Loads a file's whole version resource into one block, then looks up the numbers and the product
 * name inside it. The fixed part is required, while a missing translation or name still returns
 * the numbers with productName empty.
 */
#include "platform/file_version.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace platform {

std::optional<FileVersion> ReadFileVersion(const std::string& path) {
    const std::wstring file = Widen(path);
    if (file.empty())
        return std::nullopt;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return std::nullopt;

    // VerQueryValueW sets this to point into block, which must outlive it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE)
        return std::nullopt;
    FileVersion version;
    // Each 32-bit half packs two 16-bit numbers: 0x00020005 in MS gives major 2, minor 5.
    version.major = HIWORD(fixed->dwProductVersionMS);
    version.minor = LOWORD(fixed->dwProductVersionMS);
    version.patch = HIWORD(fixed->dwProductVersionLS);
    version.build = LOWORD(fixed->dwProductVersionLS);

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        !translations || length < sizeof(Translation))
        return version;
    // Language 0x0409 with code page 0x04b0 gives the key \StringFileInfo\040904b0\ProductName.
    wchar_t key[64];
    std::swprintf(key, std::size(key), L"\\StringFileInfo\\%04x%04x\\ProductName", translations[0].language,
                  translations[0].codePage);
    wchar_t* name = nullptr;
    // For a string, length counts characters, so wcsnlen stops at the terminator or at the value's
    // end.
    if (VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&name), &length) && name && length > 0)
        version.productName = Narrow(std::wstring_view(name, wcsnlen(name, length)));
    return version;
}

} // namespace platform
