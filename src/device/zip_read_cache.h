#pragma once

#include <ioapi.h>

// The system's file functions for minizip (platform/zip_file_open.h; the archive is named by its UTF-8 path)
// with the archive's bytes kept in two windows. For every entry minizip moves between the central directory
// and the entry's local header, and each of those seeks on the file costs system calls even when the bytes
// were just read; with the windows an archive of small entries is read in a few large pieces.
zlib_filefunc64_def CachedZipFileFunctions();
