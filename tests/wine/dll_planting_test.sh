#!/usr/bin/env bash
# DLLs of system libraries' names put beside the command line (as a downloaded package or anyone who can
# write the program folder could) are never loaded: not at its start, which imports only the system's known
# DLLs, nor when it first calls into one of the others (WinINet for the connection state and the download,
# WinTrust for the installer's signature), which come from the system folder only.
# Wine prefers its builtin DLLs; WINEDLLOVERRIDES=<name>=n,b makes it look for them as Windows does, the
# program's folder first.
# Usage: dll_planting_test.sh CLI_EXE PLANTED_DLL
set -euo pipefail
cli=$1
planted=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
use_wine_prefix "$(cd "$(dirname "$cli")/.." && pwd)"

work=$(mktemp -d)
service_pid=
cleanup() {
    [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# version.dll is left out: Wine's own setupapi imports it, and Wine's loader, unlike Windows', takes a known
# DLL's dependencies from the program's folder as well.
names="wininet wintrust crypt32 newdev"
mkdir -p "$work/program"
cp -r "$(dirname "$cli")/." "$work/program/"
rm -rf "$work/program/Download" "$work/program/log"
mkdir -p "$work/program/Download"
for name in $names; do
    cp "$planted" "$work/program/$name.dll"
done
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;${names// /,}=n,b"
tool="$work/program/$(basename "$cli")"
failures=0

# run DESCRIPTION ARGS...: runs the command line, then checks that no planted DLL left its mark.
run() {
    local what=$1
    shift
    local code=0
    (cd "$work" && wine "$tool" "$@") >"$work/out" 2>&1 || code=$?
    tr -d '\r' <"$work/out" >"$work/out.txt"
    local loaded
    loaded=$(cd "$work/program" && ls -- *.loaded 2>/dev/null || true)
    if [ -z "$loaded" ]; then
        echo "ok: $what (exit $code): no planted DLL loaded"
    else
        echo "FAILED: $what (exit $code): loaded" $loaded
        sed 's/^/  /' "$work/out.txt"
        failures=$((failures + 1))
        rm -f "$work/program/"*.loaded
    fi
}

# expect TEXT DESCRIPTION: the last run's output holds TEXT.
expect() {
    if grep -qF -- "$1" "$work/out.txt"; then
        echo "ok: $2"
    else
        echo "FAILED: $2 (no line with \"$1\")"
        sed 's/^/  /' "$work/out.txt"
        failures=$((failures + 1))
    fi
}

run "the start" --version
expect "firmware-update-tool" "the command line ran"

python3 "$here/service_stub.py" "$work/service.port" &
service_pid=$!
for _ in $(seq 50); do [ -s "$work/service.port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/service.port")"
printf '[Service]\r\nsignKey=0123456789abcdef0123456789abcdef\r\n[Installer]\r\npublisher=Test Publisher\r\npublisherThumbprint=%s\r\n' \
    "$(printf 'A%.0s' $(seq 64))" >"$work/program/configs/UpdateService.ini"
printf '[Environment]\r\naction=release\r\n[WebServiceHost_US]\r\nhost=%s\r\n[HttpDownload_US]\r\nsite=%s\r\n' \
    "$base" "$base" >"$work/program/configs/DodiriveDadiSite.ini"
printf '[Info]\r\nVersion=V2.0.0\r\n' >"$work/program/Download/DOWNLOAD.ini"
run "an update that downloads and judges the installer's signature" update --json --lang en
expect '"firmware":{"result":"updated","version":"V2.1.0"}' "the packages were downloaded"
expect "its package is unsigned" "the installer's signature was checked"

exit $((failures > 0))
