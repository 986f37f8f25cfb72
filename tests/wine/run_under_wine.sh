#!/usr/bin/env bash
# The cross build's emulator (CMAKE_CROSSCOMPILING_EMULATOR): runs a Windows program under Wine, headless, in
# the build's private prefix. The build folder is the one above the program's folder (bin/ or tests/).
set -euo pipefail
program=$1
shift
build_dir=$(cd "$(dirname "$program")/.." && pwd)
. "$(dirname "$0")/wine_prefix.sh"
use_wine_prefix "$build_dir"
exec wine "$program" "$@"
