#!/usr/bin/env bash
# The command line of the Windows build under Wine: `list` through SetupAPI with the interface described in the
# prefix's registry, `program` through its COM port to devsim (the image byte for byte), and the exit codes of
# a refusal, a port that is not there and no interface at all.
# Usage: cli_test.sh CLI_EXE HOST_DEVSIM
set -euo pipefail
cli=$1
devsim=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
. "$here/devsim_port.sh"
use_wine_prefix "$(cd "$(dirname "$cli")/.." && pwd)"
[ -x "$devsim" ] || { echo "no devsim at $devsim: build the default preset's devsim first" >&2; exit 1; }

work=$(mktemp -d)
. "$here/wine_devices.sh"
cleanup() {
    stop_devsim
    forget_devices
    rm -rf "$work"
}
trap cleanup EXIT

# The program folder: the executable and what ships beside it, with an image to program.
mkdir -p "$work/program"
cp -r "$(dirname "$cli")/." "$work/program/"
rm -rf "$work/program/Download" "$work/program/log"
mkdir -p "$work/program/Download"
head -c 5000 /dev/urandom >"$work/program/Download/DOWNLOAD.bin"
image_md5=$(md5sum <"$work/program/Download/DOWNLOAD.bin" | cut -d' ' -f1)
tool="$work/program/$(basename "$cli")"
failures=0

# run EXPECTED_EXIT DESCRIPTION ARGS...: runs the command line (output in $work/out) and checks its exit code.
run() {
    local expected=$1 what=$2
    shift 2
    local code=0
    (cd "$work" && wine "$tool" "$@") >"$work/out" 2>&1 || code=$?
    tr -d '\r' <"$work/out" >"$work/out.txt"
    if [ "$code" -eq "$expected" ]; then
        echo "ok: $what (exit $code)"
    else
        echo "FAILED: $what: exit $code, expected $expected"
        sed 's/^/  /' "$work/out.txt"
        failures=$((failures + 1))
    fi
}

# expect TEXT FILE DESCRIPTION: FILE holds a line with TEXT.
expect() {
    if grep -qF -- "$1" "$2"; then
        echo "ok: $3"
    else
        echo "FAILED: $3 (no line with \"$1\")"
        sed 's/^/  /' "$2"
        failures=$((failures + 1))
    fi
}

run 3 "list with no interface attached" list

printf 'Windows Registry Editor Version 5.00\n\n' >"$work/devices.reg"
device 'USB\VID_0483&PID_6666&MI_00\7&2A1B&0&0000' Ports "$ports_class" "VELMOR Virtual COM Port (COM7)"
wine reg import "$(winepath -w "$work/devices.reg")" >/dev/null 2>&1

run 0 "list finds the interface" list --json
expect '"port":"COM7"' "$work/out.txt" "its port is the one in its friendly name"

start_devsim "$devsim" "$work/devsim.out"
link_port COM7
run 0 "program through the port found" program
stop_devsim
expect "image: DOWNLOAD.BIN, 5000 bytes, md5 $image_md5, digest accepted" "$work/devsim.out" \
    "the device holds the image byte for byte"

start_devsim "$devsim" "$work/devsim.out" --fault 2503:wrong-status
link_port COM7
run 6 "the device refuses the unlock key" program --port COM7
stop_devsim

run 5 "a port that is not there" program --port COM42

exit $((failures > 0))
