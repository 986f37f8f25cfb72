#!/usr/bin/env bash
# The serial link and the programming job of the Windows build, end to end under Wine: for each case devsim (a
# Linux program) plays the device on a pseudo-terminal, the terminal is linked into the private prefix as a
# COM port, and link_probe.exe programs an image through the serial communications API. The image must reach
# the device byte for byte, the device must see exactly the expected requests, and the job must end as the
# Linux job does in the same situation. Every case runs twice: on Wine's own pseudo-terminal port, which
# cancels every WaitCommEvent (it has no modem lines), so the port polls its queue; and with the modem lines
# a serial driver has (modem_lines_shim.c preloaded), so the character event wakes the wait. line_probe.exe
# shows the line state the port leaves after an earlier program's settings.
# Usage: serial_link_test.sh LINK_PROBE_EXE HOST_DEVSIM LINE_PROBE_EXE
set -euo pipefail
probe=$1
devsim=$2
line_probe=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
. "$here/devsim_port.sh"
use_wine_prefix "$(cd "$(dirname "$probe")/.." && pwd)"
[ -x "$devsim" ] || { echo "no devsim at $devsim: build the default preset's devsim first" >&2; exit 1; }

work=$(mktemp -d)
trap 'stop_devsim; rm -rf "$work"' EXIT
mkdir -p "$work/program/Download"
# Three full blocks and a short one.
head -c $((3 * 4096 + 5)) /dev/urandom >"$work/program/Download/DOWNLOAD.bin"
program=$(winepath -w "$work/program")
image_md5=$(md5sum <"$work/program/Download/DOWNLOAD.bin" | cut -d' ' -f1)
good="OpenDownloadFile OpenPort FirmwareUpdating !FirmwareUpdateSuccess"
failures=0
modem_lines=$work/modem_lines.so
cc -shared -fPIC -O1 -o "$modem_lines" "$here/modem_lines_shim.c" -ldl
preload=

# run_case NAME PORT "DEVSIM OPTIONS" EXIT "STATUSES" "COMMANDS" DELIVERED
run_case() {
    local name=$1 port=$2 options=$3 exit_code=$4 statuses=$5 commands=$6 delivered=$7
    # shellcheck disable=SC2086
    start_devsim "$devsim" "$work/devsim.out" $options
    link_port "$port"
    local out=$work/probe.out
    LD_PRELOAD=$preload wine "$probe" "$port" "$program" >"$out" 2>&1 || true
    stop_devsim
    local problems=()
    local seen_statuses
    seen_statuses=$(sed -n 's/^status: //p' "$out" | tr '\r' ' ' | tr -s ' \n' ' ' | sed 's/ $//')
    [ "$seen_statuses" = "$statuses" ] || problems+=("statuses: [$seen_statuses], expected [$statuses]")
    grep -q "^exit: $exit_code" "$out" || problems+=("exit code: $(grep '^exit' "$out" || echo none), expected $exit_code")
    grep -q "^port open after the job: no" "$out" || problems+=("the job left the port open")
    grep -q "^port free after the job: yes" "$out" || problems+=("the port cannot be opened again")
    local seen_commands
    seen_commands=$(sed -n 's/^commands: //p' "$work/devsim.out")
    [ "$seen_commands" = "$commands" ] || problems+=("device saw [$seen_commands], expected [$commands]")
    grep -q "stray bytes: 0, sequence errors: 0, layout errors: 0" "$work/devsim.out" ||
        problems+=("malformed frames: $(grep '^requests' "$work/devsim.out")")
    if [ "$delivered" = yes ]; then
        grep -q "^image: DOWNLOAD.BIN, $((3 * 4096 + 5)) bytes, md5 $image_md5, digest accepted" "$work/devsim.out" ||
            problems+=("image not delivered byte-exact: $(grep '^image' "$work/devsim.out" || echo none)")
    fi
    if ((${#problems[@]})); then
        failures=$((failures + 1))
        echo "FAILED: $name$mode"
        printf '  %s\n' "${problems[@]}"
        sed 's/^/  probe: /' "$out"
        sed 's/^/  devsim: /' "$work/devsim.out"
    else
        echo "ok: $name$mode"
    fi
}

blocks="2403 2403 2403 2403"
for mode in "" " (with modem lines)"; do
    preload=
    [ -z "$mode" ] || preload=$modem_lines
    run_case "whole job" COM5 "" 0 "$good" "2114 2502 2503 2402 $blocks 2404" yes
    # Answers that come well after the wait began, as on the device's line.
    run_case "answers paced at 115200 baud" COM5 "--pace 115200" 0 "$good" "2114 2502 2503 2402 $blocks 2404" yes
    run_case "whole job on a port named under \\\\.\\ (COM12)" COM12 "" 0 "$good" \
        "2114 2502 2503 2402 $blocks 2404" yes
    run_case "block 1 refused twice, then taken" COM5 "--fault 2403:wrong-status:1:2:1" 0 \
        "$good" "2114 2502 2503 2402 2403 2403 $blocks 2404" yes
    run_case "answer with a broken check byte counts as none: resent" COM5 "--fault 2403:corrupt-check:1:1:2" 0 \
        "$good" "2114 2502 2503 2402 2403 $blocks 2404" yes
    run_case "mode switch with a port reset: closed, reopened, programmed" COM5 "--mode 01,01 --mode 00,00" 0 \
        "$good" "2114 2502 2503 2407 2114 2502 2503 2402 $blocks 2404" yes
    run_case "unlock key refused" COM5 "--fault 2503:wrong-status" 4 "OpenDownloadFile OpenPort !KeyRefused" \
        "2114 2502 2503" no
    run_case "file header refused" COM5 "--fault 2402:wrong-status" 0 \
        "OpenDownloadFile OpenPort FirmwareUpdating !SendFileNameError" "2114 2502 2503 2402" no
    run_case "digest refused" COM5 "--fault 2404:wrong-status" 0 \
        "OpenDownloadFile OpenPort FirmwareUpdating !DigestRefused" "2114 2502 2503 2402 $blocks 2404" no
    run_case "block never taken: four tries, then the job ends" COM5 "--fault 2403:wrong-status:1:4:0" 0 \
        "OpenDownloadFile OpenPort FirmwareUpdating !CommunicationError" "2114 2502 2503 2402 2403 2403 2403 2403" no
done
preload=

# The line after an earlier program left 9600 7O2, XON/XOFF and DTR and RTS low: 115200 8N1, no XON/XOFF, DTR
# and RTS raised, the CTS flow setting kept. DTR and RTS read back only with the modem lines.
for cts in cts no-cts; do
    start_devsim "$devsim" "$work/devsim.out"
    link_port COM5
    LD_PRELOAD=$modem_lines wine "$line_probe" COM5 "$cts" 2>&1 | tr -d '\r' >"$work/line.out" || true
    stop_devsim
    expected="line: 115200 8N1 cts=$([ "$cts" = cts ] && echo 1 || echo 0) dtr=1 rts=1 outx=0 inx=0"
    if grep -qxF "$expected" "$work/line.out" && grep -qx "earlier state set: yes" "$work/line.out"; then
        echo "ok: the line state after an earlier program's ($cts)"
    else
        failures=$((failures + 1))
        echo "FAILED: the line state after an earlier program's ($cts), expected \"$expected\""
        sed 's/^/  probe: /' "$work/line.out"
    fi
done

# A port that exists but does not open as a serial line (here a link to /dev/null): every failed attempt closes
# it and starts reset.bat through the shell (hidden, not awaited, in the program folder), three attempts in
# all, then the job reports the port. A port that does not exist is reported at once: no attempt can help.
mkdir -p "$work/resetting/Download"
cp "$work/program/Download/DOWNLOAD.bin" "$work/resetting/Download/"
printf '@echo off\r\necho reset>> reset.log\r\n' >"$work/resetting/reset.bat"
for port_case in "COM30 3 there" "COM31 0 missing"; do
    set -- $port_case
    rm -f "$WINEPREFIX/dosdevices/$(echo "$1" | tr 'A-Z' 'a-z')" "$work/resetting/reset.log"
    [ "$3" = there ] && ln -s /dev/null "$WINEPREFIX/dosdevices/$(echo "$1" | tr 'A-Z' 'a-z')"
    wine "$probe" "$1" "$(winepath -w "$work/resetting")" 2>&1 | tr -d '\r' >"$work/reset.out" || true
    # reset.bat is not awaited: give the last one a moment to write its line.
    sleep 1
    resets=$(grep -c '^reset' "$work/resetting/reset.log" 2>/dev/null || true)
    if [ "${resets:-0}" = "$2" ] && grep -q '^status: !OpenPortFailed' "$work/reset.out" &&
        grep -q '^exit: 2' "$work/reset.out"; then
        echo "ok: a port that is $3: reset.bat ran $2 times"
    else
        failures=$((failures + 1))
        echo "FAILED: a port that is $3: reset.bat ran ${resets:-0} times, expected $2"
        sed 's/^/  probe: /' "$work/reset.out"
    fi
done

exit $((failures > 0))
