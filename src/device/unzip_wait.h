#pragma once

#include <chrono>
#include <functional>
#include <string>

// The pause between two attempts to create an entry's file; tests pass one that does not sleep.
using UnzipWait = std::function<void(std::chrono::milliseconds)>;

bool UnzipToFolder(const std::string& archive, const std::string& folder, const UnzipWait& wait);
