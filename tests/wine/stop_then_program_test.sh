#!/usr/bin/env bash
# Programming again right after a stopped job, through the Windows command line: devsim on COM7 of the
# prefix, at the wire's speed, answers every data block 400 ms late. Three rounds of `program` stopped with
# Ctrl-C while a block waits for its answer, each followed at once by `program`, which must program the
# device: the late answer to the stopped job's block must not be taken for the new job's answer.
# Ctrl-C: Wine turns a SIGINT of the program's process into the console's CTRL_C_EVENT, whose handler the
# command line sets, so the program's own process gets the signal (`exec` keeps the shell's process id for it).
# Usage: stop_then_program_test.sh CLI_EXE HOST_DEVSIM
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
stopped_pid=
cleanup() {
    [ -z "$stopped_pid" ] || kill -TERM "$stopped_pid" 2>/dev/null || true
    stop_devsim
    forget_devices
    rm -rf "$work"
}
trap cleanup EXIT

# The program folder, with an image of twenty blocks: each takes the device 400 ms to answer.
program_folder_with_image "$cli" "$work" 81920
tool="$work/program/$(basename "$cli")"
failures=0

fail() {
    echo "FAILED: $1"
    [ -z "${2:-}" ] || sed 's/^/  /' "$2"
    failures=$((failures + 1))
}

printf 'Windows Registry Editor Version 5.00\n\n' >"$work/devices.reg"
device 'USB\VID_0483&PID_6666&MI_00\7&2A1B&0&0000' Ports "$ports_class" "VELMOR Virtual COM Port (COM7)" COM7
wine reg import "$(winepath -w "$work/devices.reg")" >/dev/null 2>&1

start_devsim "$devsim" "$work/devsim.out" --pace 115200 --late 2403:400
link_port COM7

for round in 1 2 3; do
    # A job under way: stopped once a tenth of the image is through, when the next block waits for its answer.
    (cd "$work" && exec wine "$tool" program --port COM7 --lang en) >"$work/stopped.out" 2>&1 &
    stopped_pid=$!
    for _ in $(seq 600); do
        grep -q '^10% ' "$work/stopped.out" 2>/dev/null && break
        kill -0 "$stopped_pid" 2>/dev/null || break
        sleep 0.05
    done
    if ! grep -q '^10% ' "$work/stopped.out"; then
        fail "round $round: the job to be stopped showed no progress" "$work/stopped.out"
        break
    fi
    kill -INT "$stopped_pid"
    code=0
    wait "$stopped_pid" || code=$?
    stopped_pid=
    tr -d '\r' <"$work/stopped.out" >"$work/stopped.txt"
    if [ "$code" -eq 130 ]; then
        echo "ok: round $round: Ctrl-C stopped the job (exit 130)"
    else
        fail "round $round: the stopped job ended with $code, not 130" "$work/stopped.txt"
    fi

    code=0
    (cd "$work" && wine "$tool" program --port COM7 --lang en) >"$work/again.out" 2>&1 || code=$?
    tr -d '\r' <"$work/again.out" >"$work/again.txt"
    if [ "$code" -eq 0 ]; then
        echo "ok: round $round: programming again right after the stop succeeded"
    else
        fail "round $round: programming again right after the stop ended with $code" "$work/again.txt"
    fi
done

# devsim reports the last image it received (the one of the last round's second job) and every command: each
# stopped job's last request was a data block, straight after which the next job asked for the mode.
stop_devsim
stops=$(sed -n 's/^commands://p' "$work/devsim.out" | grep -o '2403 2114' | wc -l)
if [ "$stops" -ge 3 ]; then
    echo "ok: each job was stopped after a data block had been sent"
else
    fail "only $stops jobs were stopped after a data block" "$work/devsim.out"
fi
if grep -q "image: DOWNLOAD.BIN, 81920 bytes, md5 $image_md5, digest accepted" "$work/devsim.out"; then
    echo "ok: the device holds the image byte for byte"
else
    fail "the device does not hold the image" "$work/devsim.out"
fi

exit $((failures > 0))
