#pragma once

#include <chrono>
#include <functional>
#include <string>

// The pause between two attempts to create an entry's file; tests pass one that does not sleep.
using UnzipWait = std::function<void(std::chrono::milliseconds)>;

bool UnzipToFolder(const std::string& archive, const std::string& folder, const UnzipWait& wait);

// For tests, beside the pause: a call once a file entry's folder is open and before its file is written,
// with the entry's cleaned path, at which a test changes the tree as another process could.
struct UnzipHooks {
    UnzipWait wait;
    std::function<void(const std::string& relative)> beforeWrite;
};

bool UnzipToFolder(const std::string& archive, const std::string& folder, const UnzipHooks& hooks);
