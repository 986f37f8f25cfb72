#pragma once

#include <windows.h>

#include <string>

namespace platform {

// Used only by the Windows sources of this folder. A link is a reparse point whose tag is a name surrogate: a
// symbolic link, a junction, a mount point, another system's link. The other reparse points are the file or
// folder itself, kept in another form: cloud placeholders (OneDrive's Desktop and Documents), deduplicated or
// compressed files; refusing them would refuse ordinary folders.
bool IsLink(DWORD attributes, DWORD reparseTag);

// The same for an open handle (opened with FILE_FLAG_OPEN_REPARSE_POINT, so that it is the entry itself),
// with its attributes; false when the system does not say them.
bool AttributesOf(HANDLE h, DWORD& attributes, bool& link);

// Whether the entry at `path` (a plain name below a folder, no wildcard), with the attributes it was found
// with, is a link; one whose tag cannot be read counts as a link.
bool IsLinkAt(const std::wstring& path, DWORD attributes);

} // namespace platform
