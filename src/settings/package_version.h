#pragma once

// The package's version, as the build was made (CMake's project version): what a bug report names beside the
// tool version that the program folder's DodiriveDadiVer.ini records.
const char* PackageVersion();
