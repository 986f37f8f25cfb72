#!/usr/bin/env bash
# The command line of the Windows build under Wine: `list` through SetupAPI with the interface described in the
# prefix's registry, `program` through its COM port to devsim (the image byte for byte), the exit codes of a
# refusal, a port that is not there and no interface at all, and `check` and `update` against a stand-in
# service and download site.
# An interface attached without its driver is told apart from none: only an administrator may install the driver.
# Usage: cli_test.sh CLI_EXE HOST_DEVSIM LIMITED_RUN_EXE
set -euo pipefail
cli=$1
devsim=$2
limited_run=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
. "$here/devsim_port.sh"
use_wine_prefix "$(cd "$(dirname "$cli")/.." && pwd)"
[ -x "$devsim" ] || { echo "no devsim at $devsim: build the default preset's devsim first" >&2; exit 1; }

work=$(mktemp -d)
. "$here/wine_devices.sh"
service_pid=
cleanup() {
    [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
    stop_devsim
    forget_devices
    rm -rf "$work"
}
trap cleanup EXIT

# The program folder: the executable and what ships beside it, with an image to program.
program_folder_with_image "$cli" "$work" 5000
tool="$work/program/$(basename "$cli")"
failures=0

# run EXPECTED_EXIT DESCRIPTION ARGS...: runs the command line (output in $work/out) and checks its exit code;
# with $launcher set, through that program.
launcher=
run() {
    local expected=$1 what=$2
    shift 2
    local code=0
    (cd "$work" && wine $launcher "$tool" "$@") >"$work/out" 2>&1 || code=$?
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

# The interface's USB device without its driver (no port), and the driver package in the program folder.
usb_class="{5C7D0B2E-1F7A-4C4B-9E0B-7A1D2C3E4F50}"
mkdir -p "$work/program/driver/signed_driver"
printf '[Version]\r\nSignature="$Windows NT$"\r\n' >"$work/program/driver/signed_driver/TVCX-VCOM.inf"
printf 'Windows Registry Editor Version 5.00\n\n' >"$work/devices.reg"
class "$usb_class" USB "Universal Serial Bus devices"
device 'USB\VID_0483&PID_6666\NODRIVER1' USB "$usb_class" "VELMOR Virtual COM Port"
wine reg import "$(winepath -w "$work/devices.reg")" >/dev/null 2>&1
launcher=$(winepath -w "$limited_run")
run 7 "program without an administrator's rights, the interface's driver missing" program --json
launcher=
expect '"result":"driver-needs-administrator"' "$work/out.txt" "the document says what is needed"
expect "only an administrator can install it" "$work/out.txt" "the message says so"
run 3 "program elevated: the driver installation is tried (Wine installs none)" program
forget_devices
rm -rf "$work/program/driver"

printf 'Windows Registry Editor Version 5.00\n\n' >"$work/devices.reg"
device 'USB\VID_0483&PID_6666&MI_00\7&2A1B&0&0000' Ports "$ports_class" "VELMOR Virtual COM Port (COM7)" COM7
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

# check: the signed service query through Winsock, versions compared as on Linux.
python3 "$here/service_stub.py" "$work/service.port" &
service_pid=$!
for _ in $(seq 50); do [ -s "$work/service.port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/service.port")"
printf '[Service]\r\nsignKey=0123456789abcdef0123456789abcdef\r\n' >"$work/program/configs/UpdateService.ini"
printf '[Environment]\r\naction=release\r\n[WebServiceHost_US]\r\nhost=%s\r\n[HttpDownload_US]\r\nsite=%s\r\n' \
    "$base" "$base" >"$work/program/configs/DodiriveDadiSite.ini"
printf '[Info]\r\nVersion=V2.0.0\r\n' >"$work/program/Download/DOWNLOAD.ini"
run 10 "check finds newer versions" check --json --lang en
expect '"newest":"V9.9.9"' "$work/out.txt" "the tool's newest version is the service's"
expect '"firmware":{"installed":"V2.0.0","newest":"V2.1.0","updateAvailable":true,"forThisSystem":true}' "$work/out.txt" \
    "the firmware's installed and newest versions"


# update: the firmware is downloaded and unpacked; the tool package, an unsigned Windows installer, is never
# offered, and without --yes or a person to ask nothing would be installed anyway.
run 0 "update" update --json --lang en
expect '"firmware":{"result":"updated","version":"V2.1.0"}' "$work/out.txt" "the firmware was updated"
expect '"installer":"not-offered"' "$work/out.txt" "an unsigned installer is not offered"
if [ "$(cat "$work/program/Download/DOWNLOAD.bin")" = "new image from the service" ]; then
    echo "ok: the new image is in Download"
else
    echo "FAILED: Download/DOWNLOAD.bin was not replaced"
    failures=$((failures + 1))
fi

exit $((failures > 0))
