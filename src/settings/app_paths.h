#pragma once

#include <string>

// Folder of the running executable, without a trailing separator; empty when it cannot be obtained.
std::string GetProgramFolder();

// A fixed location below a folder: folder + literal (the literal begins with "/", spelled with this system's
// separator), with each component that does not exist as written looked up without regard to case where the
// file system does not ignore it already.
std::string FixedPath(const std::string& folder, const std::string& literal);
