#!/usr/bin/env bash
# The window of the Windows build under Wine, on a virtual display of its own (the prefix's other tests run
# headless): window_tests.exe starts the tool from a program folder and drives it. Run in phases, as each needs
# the prefix set up differently: English without a device (and the update against a stand-in service, from a
# second program folder), Chinese (with the CJK font standing in for the face Config.ini names), the
# programming job with devsim on a COM port, whose image must arrive byte for byte, with the end of the session
# asked and sent while the window and the command line program, and the window at 192 DPI.
# Last, the tool without any display must not end as if it had run.
# Usage: window_test.sh WINDOW_TESTS_EXE TOOL_EXE HOST_DEVSIM
set -euo pipefail
tests=$1
tool=$2
devsim=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
. "$here/devsim_port.sh"
# A prefix of its own: each phase restarts the prefix's server, which would cut short the programs of the tests
# that run beside it in the shared one.
export FWTOOL_WINEPREFIX="$(cd "$(dirname "$tool")/.." && pwd)/wine-prefix-window"
use_wine_prefix "$(cd "$(dirname "$tool")/.." && pwd)"
[ -x "$devsim" ] || { echo "no devsim at $devsim: build the default preset's devsim first" >&2; exit 1; }

work=$(mktemp -d)
. "$here/wine_devices.sh"
xvfb_pid=
service_pid=
dpi_key='HKCU\Control Panel\Desktop'
dpi_set=
cleanup() {
    [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
    stop_devsim
    forget_devices
    [ -z "$dpi_set" ] || wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, on the first free number, big enough for the window at 192 DPI.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 2048x1536x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <&"$displayfd" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$number"

# Every face the windows name, drawn with a font that has the CJK glyphs.
faces=$(sed -n 's/^name=//p' "$(dirname "$tool")/configs/Config.ini" | tr -d '\r')
for face in "$faces" "Microsoft YaHei"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei" /f \
        >/dev/null 2>&1
done

# No window manager runs on the display: Wine would wait two seconds for one at every window that closes.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# Long enough at the wire's speed (about nine seconds) for the exit question to be asked while it runs.
program_folder_with_image "$tool" "$work" 100000
export FWTOOL_TOOL
FWTOOL_TOOL=$(winepath -w "$work/program/$(basename "$tool")")
failures=0

# The update's program folder, with the signing key the stand-in service accepts; each case writes its
# versions and the service's address.
cp -r "$work/program" "$work/update"
printf '[Service]\r\nsignKey=0123456789abcdef0123456789abcdef\r\n' >"$work/update/configs/UpdateService.ini"
python3 "$here/service_stub.py" "$work/service.port" &
service_pid=$!
for _ in $(seq 50); do [ -s "$work/service.port" ] && break; sleep 0.1; done
[ -s "$work/service.port" ] || { echo "the stand-in service did not start" >&2; exit 1; }
export FWTOOL_UPDATE_TOOL FWTOOL_SERVICE="http://127.0.0.1:$(cat "$work/service.port")"
FWTOOL_UPDATE_TOOL=$(winepath -w "$work/update/$(basename "$tool")")

# phase NAME LOCALE LANGUAGE FILTER: runs the matching cases with Wine in LOCALE.
phase() {
    echo "== $1"
    if ! LC_ALL=$2 FWTOOL_LANGUAGE=$3 wine "$tests" --gtest_filter="$4" 2>&1 | tr -d '\r'; then
        failures=$((failures + 1))
    fi
    # The language is read when the prefix's server starts.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

no_device="*StartsWith*:*StatusBox*:*Hover*:*Dragging*:*SecondCopy*:*ExitQuestion*:*Enter*:*WithoutADevice*:*Update*:*Keyboard*"
phase "English, no device" C.UTF-8 en "$no_device"

# Chinese: the locale made privately when the system lacks it.
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
    mkdir -p "$work/locale"
    localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" 2>/dev/null || true
    export LOCPATH=$work/locale
fi
phase "Chinese" zh_CN.UTF-8 cn "*StartsWith*:*ExitQuestion*:*Update*"
unset LOCPATH

printf 'Windows Registry Editor Version 5.00\n\n' >"$work/devices.reg"
device 'USB\VID_0483&PID_6666&MI_00\7&2A1B&0&0000' Ports "$ports_class" "VELMOR Virtual COM Port (COM7)" COM7
wine reg import "$(winepath -w "$work/devices.reg")" >/dev/null 2>&1
# At the wire's speed, so that the bar shows a few positions before the end.
start_devsim "$devsim" "$work/devsim.out" --pace 115200
link_port COM7
# Then the end of the session while the window and the command line program it.
phase "Programming devsim on COM7" C.UTF-8 en "*ProgramsTheDevice*:*TheSession*:*CommandLineSession*"
stop_devsim
if grep -q "image: DOWNLOAD.BIN, 100000 bytes, md5 $image_md5, digest accepted" "$work/devsim.out"; then
    echo "ok: the device holds the image byte for byte"
else
    echo "FAILED: the device does not hold the image"
    sed 's/^/  devsim: /' "$work/devsim.out"
    failures=$((failures + 1))
fi

# The prefix's DPI, which Wine reads at a program's start.
dpi_set=1
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
FWTOOL_EXPECTED_DPI=192 phase "192 DPI" C.UTF-8 en "*StartsWith*"
wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
dpi_set=

# No display: the window cannot be made, and the tool says so by its exit code. A server of its own, started
# without a display (one started with a display would give the tool its desktop).
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
status=0
(cd "$work" && env -u DISPLAY timeout 20 wine "$work/program/$(basename "$tool")") >"$work/headless.out" 2>&1 ||
    status=$?
wineserver -k 2>/dev/null || true
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    echo "ok: without a display the tool ends with $status"
else
    echo "FAILED: without a display the tool ended with $status"
    failures=$((failures + 1))
fi

exit $((failures > 0))
