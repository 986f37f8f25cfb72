#include "open_descriptors.h"

#include <filesystem>
#include <string>

namespace {

// Counts the descriptors whose number and target pass the test.
template <typename Test> int CountDescriptors(Test test) {
    int count = 0;
    std::error_code error;
    // The listing's own descriptor is counted too; it is the same one in every call.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && test(entry.path().filename().string(), target.string()))
            ++count;
    }
    return count;
}

} // namespace

int DescriptorsOpenOn(const std::string& path, int except) {
    const std::string skipped = std::to_string(except);
    return CountDescriptors([&](const std::string& fd, const std::string& target) {
        return fd != skipped && (target == path || target == path + " (deleted)");
    });
}

int OpenDescriptorCount() {
    return CountDescriptors([](const std::string&, const std::string&) { return true; });
}
