#pragma once

#include "platform/case_folded_names.h"
#include "platform/directory_handle.h"

#include <string>
#include <unordered_map>

namespace platform {

// The spellings of names below one folder while a job writes there (an extraction, a merge). A name that does
// not exist as written takes the spelling of an existing entry equal to it without regard to ASCII case, as
// on a file system that ignores case. Each folder is listed at most once, when a name is first missing in it,
// and the job tells what it makes, so a folder of many entries costs their number, not its square. Folders
// are known by their path below the job's folder ("" for that folder itself), spelled as they were reached;
// what other processes change in a folder after it was listed is not seen.
class ExistingSpellings {
public:
    struct Spelling {
        std::string name;
        NodeKind kind; // what is there under that name now
    };
    // `name` when it exists as written in `folder` (at `path`), else the first listed entry equal to it
    // without regard to ASCII case, else `name` itself.
    Spelling Of(const DirectoryHandle& folder, const std::string& path, const std::string& name);
    // `name` now exists in the folder at `path`: made, or moved there, by the job.
    void Added(const std::string& path, const std::string& name);

    // The path of `name` in the folder at `path`.
    static std::string Below(const std::string& path, const std::string& name);

private:
    std::unordered_map<std::string, CaseFoldedNames> m_listed;
};

} // namespace platform
