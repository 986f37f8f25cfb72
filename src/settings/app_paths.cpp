/*
 * Finds the folder the program runs from and builds paths below it.
 */
#include "settings/app_paths.h"

#include "platform/executable_path.h"
#include "platform/path_case.h"
#include "platform/path_separator.h"

std::string GetProgramFolder() {
    const std::string exe = platform::ExecutablePath();
    const size_t slash = platform::LastSeparator(exe);
    // The separator is left out, since literals given to FixedPath bring their own.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string FixedPath(const std::string& folder, const std::string& literal) {
    return platform::ResolvePathCase(folder + platform::NativeSeparators(literal));
}
