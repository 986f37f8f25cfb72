#pragma once

#include <ioapi.h>

// minizip's own file functions with the archive's bytes kept in two windows. For every entry minizip moves
// between the central directory and the entry's local header, and each of those seeks on the C library's
// stream costs system calls even when the bytes were just read; with the windows an archive of small entries
// is read in a few large pieces.
zlib_filefunc64_def CachedZipFileFunctions();
