#pragma once

#include <ioapi.h>

namespace platform {

// Fills `functions` with minizip's file functions of this system and opens the archive at `utf8Path` through
// them; nullptr when it does not open. Windows opens by the wide name: minizip's default functions would read
// the path in the ANSI code page, which cannot spell every folder.
voidpf OpenZipFile(zlib_filefunc64_def& functions, const char* utf8Path, int mode);

} // namespace platform
