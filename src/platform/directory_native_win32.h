#pragma once

#include "platform/directory_handle.h"

#include <windows.h>

#include <string>

namespace platform {

// Used only by the Windows sources of this folder. The folder is held open without delete sharing, so it can
// be neither removed nor renamed while the handle lives; the entries below are named through its full path.
struct DirectoryHandle::Native {
    Native(HANDLE h, std::wstring folderPath) : pin(h), path(std::move(folderPath)) {}
    ~Native() { CloseHandle(pin); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    const HANDLE pin;
    const std::wstring path;
};

// The full path of `name` below the folder; empty when `name` is not one plain entry name: a separator, "."
// or "..", a stream suffix, a device name or a trailing dot or blank, which Windows would read otherwise.
std::wstring EntryPath(const DirectoryHandle::Native& folder, const std::string& name);

} // namespace platform
