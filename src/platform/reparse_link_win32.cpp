/*
 * Tells links from other reparse points by attribute and tag together, taken from an open handle
 * or from a directory search by path; both ways end in IsLink.
 */
#include "platform/reparse_link_win32.h"

namespace platform {

bool IsLink(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

bool AttributesOf(HANDLE h, DWORD& attributes, bool& link) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info))
        return false;
    attributes = info.FileAttributes;
    link = IsLink(info.FileAttributes, info.ReparseTag);
    return true;
}

bool IsLinkAt(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    WIN32_FIND_DATAW found{};
    // The search names the entry itself; its reserved field holds the tag of a reparse point.
    const HANDLE find =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return true;
    FindClose(find);
    // Judged by what the search just found, not by the attributes passed in: an entry that has
    // meanwhile become an ordinary file is no link.
    return IsLink(found.dwFileAttributes, found.dwReserved0);
}

} // namespace platform
