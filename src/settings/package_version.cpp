/*
 * Hands out the version text that was compiled in as FWTOOL_PACKAGE_VERSION.
 */
#include "settings/package_version.h"

#include "settings/build_config.h"

const char* PackageVersion() {
    return FWTOOL_PACKAGE_VERSION;
}
