#include "open_descriptors.h"

#include <filesystem>

namespace {

template <typename Test> int CountDescriptors(Test test) {
    int count = 0;
    std::error_code error;
    // The listing's own descriptor is counted too; it is the same one in every call.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && test(target.string()))
            ++count;
    }
    return count;
}

} // namespace

int DescriptorsOpenOn(const std::string& path) {
    return CountDescriptors(
        [&](const std::string& target) { return target == path || target == path + " (deleted)"; });
}

int OpenDescriptorCount() {
    return CountDescriptors([](const std::string&) { return true; });
}
