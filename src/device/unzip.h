#pragma once

#include <string>

// Extracts every entry of a ZIP archive below the folder, never outside it. True when every entry was
// extracted; at the first entry that fails it stops, and what was extracted before stays.
bool UnzipToFolder(const std::string& archive, const std::string& folder);
