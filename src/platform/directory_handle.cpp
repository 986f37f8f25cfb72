#include "platform/directory_handle.h"

#include <utility>

namespace platform {

DirectoryHandle DirectoryHandle::MakeBelow(const std::string& name) const {
    // Made by someone else meanwhile counts as well; whatever is there is opened only if it is a folder.
    if (!m_native || name.empty() || !MakeFolderBelow(name))
        return DirectoryHandle();
    return OpenBelow(name);
}

bool DirectoryHandle::CreateOutputFile(const std::string& name, OutputFile& out) const {
    DirectoryHandle copy = Duplicate();
    if (!copy.IsOpen() || name.empty())
        return false;
    return out.Begin(std::move(copy), name);
}

} // namespace platform
