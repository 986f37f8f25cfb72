#include "settings/app_paths.h"

#include "platform/executable_path.h"
#include "platform/path_case.h"

std::string GetProgramFolder() {
    const std::string exe = platform::ExecutablePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string FixedPath(const std::string& folder, const std::string& literal) {
    return platform::ResolvePathCase(folder + literal);
}
