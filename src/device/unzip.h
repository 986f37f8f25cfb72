#pragma once

#include <string>
#include <vector>

// Extracts every entry of a ZIP archive below the folder, never outside it. True when every entry was
// extracted; at the first entry that fails it stops, and what was extracted before stays.
bool UnzipToFolder(const std::string& archive, const std::string& folder);

// The names the archive's file entries would be written to (CleanEntryName), without extracting anything;
// false when the archive cannot be read.
bool ListZipFileNames(const std::string& archive, std::vector<std::string>& names);
