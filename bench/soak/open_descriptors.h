#pragma once

#include <string>

// Descriptors of this process other than except that are open on the file at path, also after the file has
// gone (a pseudo-terminal's slave after its master was closed).
int DescriptorsOpenOn(const std::string& path, int except);

// Descriptors this process has open.
int OpenDescriptorCount();
