#!/usr/bin/env bash
# Discovery of the Windows build through SetupAPI, under Wine: devices are described in the prefix's registry
# as Wine reads them (an instance below Enum with its class, class GUID, friendly name and the port's name in
# its hardware key, and a COM-port interface below DeviceClasses that names it; Wine takes the class name from
# the class GUID's key, as Windows does). Decoys come first in Wine's enumeration order: a port without a
# marker, a marker in other case, a class named "PORTS", a class named "Ports" without a description, a marked
# device of another class, a marked port of the interface without a port name. The real port is found under
# the name its hardware key gives (not the one in its friendly name), its device seen, and an image programmed
# through it to devsim; without it, no port is found. A port of the interface under the system's
# class-compliant driver ("USB Serial Device") is found by its identity; another maker's is not.
# Usage: discovery_test.sh LINK_PROBE_EXE HOST_DEVSIM
set -euo pipefail
probe=$1
devsim=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
. "$here/devsim_port.sh"
use_wine_prefix "$(cd "$(dirname "$probe")/.." && pwd)"
[ -x "$devsim" ] || { echo "no devsim at $devsim: build the default preset's devsim first" >&2; exit 1; }

modem_class="{4D36E96D-E325-11CE-BFC1-08002BE10318}"
upper_class="{5E6D0C1A-7F3B-4C2A-9D10-0F00D0000001}"
bare_class="{5E6D0C1A-7F3B-4C2A-9D10-0F00D0000002}"

work=$(mktemp -d)
. "$here/wine_devices.sh"
cleanup() {
    stop_devsim
    forget_devices
    rm -rf "$work"
}
trap cleanup EXIT

describe() {
    printf 'Windows Registry Editor Version 5.00\n\n' >"$work/devices.reg"
    class "$modem_class" Modem Modems
    class "$upper_class" PORTS "Upper-case ports"
    class "$bare_class" Ports
    device 'ACPI\PNP0501\1' Ports "$ports_class" "Communications Port (COM1)" COM1
    device 'FTDIBUS\VID_0403+PID_6001+A1\0000' Ports "$ports_class" "velmor virtual com port (COM9)" COM9
    device 'USB\VID_0483&PID_0000\D1' PORTS "$upper_class" "VELMOR Virtual COM Port (COM10)" COM10
    device 'USB\VID_0483&PID_0001\D2' Ports "$bare_class" "General Virtual Port (COM12)" COM12
    device 'USB\VID_0483&PID_6666\MODEM' Modem "$modem_class" "VELMOR Virtual COM Port (COM11)" COM11
    device 'USB\VID_0483&PID_6666\NOPORT' Ports "$ports_class" "VELMOR Virtual COM Port (COM14)"
    device 'USB\VID_1A86&PID_7523\5&1' Ports "$ports_class" "USB Serial Device (COM13)" COM13
    case $1 in
    with-port)
        device 'USB\VID_0483&PID_6666&MI_00\7&2A1B&0&0000' Ports "$ports_class" \
            "VELMOR Virtual COM Port (COM7)" COM8
        ;;
    class-compliant)
        device 'USB\VID_0483&PID_6667\SN3' Ports "$ports_class" "USB Serial Device (COM6)" COM6
        ;;
    esac
    wine reg import "$(winepath -w "$work/devices.reg")" >/dev/null 2>&1
}

mkdir -p "$work/program/Download"
head -c 5000 /dev/urandom >"$work/program/Download/DOWNLOAD.bin"
image_md5=$(md5sum <"$work/program/Download/DOWNLOAD.bin" | cut -d' ' -f1)
program=$(winepath -w "$work/program")
failures=0

check() {
    if grep -qxF "$1" "$2"; then
        echo "ok: $3"
    else
        echo "FAILED: $3 (expected \"$1\")"
        sed 's/^/  /' "$2"
        failures=$((failures + 1))
    fi
}

describe with-port
# The decoys only prove something when the system lists them before the port.
wine "$probe" --list 2>&1 | tr -d '\r' >"$work/list.out" || true
real_line=$(grep -n 'VELMOR Virtual COM Port (COM7)' "$work/list.out" | cut -d: -f1 | head -n1)
for decoy in '(COM1)' '(COM9)' '(COM10)' '(COM11)' '(COM12)' '(COM14)'; do
    decoy_line=$(grep -nF "$decoy" "$work/list.out" | cut -d: -f1 | head -n1)
    if [ -n "$real_line" ] && [ -n "$decoy_line" ] && [ "$decoy_line" -lt "$real_line" ]; then
        echo "ok: the decoy $decoy is listed before the port"
    else
        echo "FAILED: the decoy $decoy is not listed before the port"
        sed 's/^/  /' "$work/list.out"
        failures=$((failures + 1))
    fi
done
check 'device: Ports | USB\VID_0483&PID_6666&MI_00\7&2A1B&0&0000 | VELMOR Virtual COM Port (COM7) | COM8' \
    "$work/list.out" "the port's name is read from its hardware key"
# Only the name from the hardware key leads to the device.
rm -f "$WINEPREFIX/dosdevices/com7"
start_devsim "$devsim" "$work/devsim.out"
link_port COM8
wine "$probe" --discover "$program" 2>&1 | tr -d '\r' >"$work/found.out" || true
stop_devsim
check "found: 1" "$work/found.out" "the port is found past the decoys"
check "port: COM8" "$work/found.out" "its name is the one its hardware key gives, not the friendly name's"
check "seen: 1" "$work/found.out" "the interface's USB device is seen"
check 'hardware: USB\VID_0483&PID_6666&MI_00' "$work/found.out" "its hardware identifier is kept, cut before the instance"
check "status: !FirmwareUpdateSuccess" "$work/found.out" "the image is programmed through it"
check "image: DOWNLOAD.BIN, 5000 bytes, md5 $image_md5, digest accepted" "$work/devsim.out" \
    "the device holds the image byte for byte"

forget_devices
describe class-compliant
start_devsim "$devsim" "$work/devsim.out"
link_port COM6
wine "$probe" --discover "$program" 2>&1 | tr -d '\r' >"$work/usbser.out" || true
stop_devsim
check "found: 1" "$work/usbser.out" "a USB Serial Device of the interface is found by its identity"
check "port: COM6" "$work/usbser.out" "under its port name"
check "status: !FirmwareUpdateSuccess" "$work/usbser.out" "the image is programmed through it"

forget_devices
describe decoys-only
wine "$probe" --discover "$program" 2>&1 | tr -d '\r' >"$work/decoys.out" || true
check "found: 0" "$work/decoys.out" "decoys alone give no port (nor another maker's USB Serial Device)"
check "port: " "$work/decoys.out" "and an empty port name"
check "seen: 1" "$work/decoys.out" "the marked modem is still the interface's device"
check 'hardware: USB\VID_0483&PID_6666' "$work/decoys.out" "its hardware identifier"

exit $((failures > 0))
