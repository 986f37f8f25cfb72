#include "update/install_helper.h"

// The installer helper, started by pkexec through its own polkit action (which names this program alone)
// with the path of the tool package to install. Its locations are fixed when it is built.
int main(int argc, char** argv) {
    InstallHelperSetup setup;
    setup.installationFolder = FWTOOL_HELPER_INSTALLATION_FOLDER;
    setup.workFolder = FWTOOL_HELPER_WORK_FOLDER;
    setup.packageManager = FWTOOL_HELPER_PACKAGE_MANAGER;
    setup.searchPath = "/usr/sbin:/usr/bin:/sbin:/bin";
    setup.requireRoot = FWTOOL_HELPER_REQUIRE_ROOT != 0;
    return RunInstallHelper(setup, {argv + 1, argv + argc});
}
