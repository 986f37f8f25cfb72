#pragma once

#include <functional>
#include <string>

// Called with each folder's path once the folder is open and before its entries are listed; tests change the
// tree at that moment, as another process could.
using DeleteTreeHook = std::function<void(const std::string& folder)>;

bool DeleteDirectoryTree(std::string path, const DeleteTreeHook& opened);
