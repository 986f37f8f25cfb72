#!/usr/bin/env bash
# ZIP extraction of the Windows build under Wine, with archives the host makes (tests/device/make_zip.py):
# nested folders and a read-only entry come out with their contents and rights, a read-only file in the way is
# replaced, names that climb out (a drive letter, a leading separator, "..") land inside the folder, and an
# entry named like a device (which Windows would write to the device) fails the extraction and writes nowhere.
# Usage: unzip_test.sh UNZIP_PROBE_EXE MAKE_ZIP_PY
set -euo pipefail
probe=$1
make_zip=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
use_wine_prefix "$(cd "$(dirname "$probe")/.." && pwd)"

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
# The owner's write permission, as Wine keeps the read-only attribute (root writes whatever the bits say).
owner_writes() { [ "$(stat -c %A "$1" | cut -c3)" = w ]; }
expect() {
    if eval "$1"; then
        echo "ok: $2"
    else
        echo "FAILED: $2 ($1)"
        failures=$((failures + 1))
    fi
}
# unzip NAME SPEC_JSON: makes the archive and extracts it into $work/NAME, output in $work/NAME.out.
unzip() {
    printf '%s' "$2" >"$work/$1.json"
    python3 "$make_zip" "$work/$1.zip" "$work/$1.json"
    wine "$probe" "$(winepath -w "$work/$1.zip")" "$(winepath -w "$work/$1")" 2>&1 | tr -d '\r' >"$work/$1.out" || true
}

# DOS attributes (host 0): 0x01 read-only, 0x10 folder.
mkdir -p "$work/driver/signed_driver"
printf 'old' >"$work/driver/signed_driver/TVCX-VCOM.inf"
chmod a-w "$work/driver/signed_driver/TVCX-VCOM.inf"
unzip driver '{"entries": [
  {"name": "signed_driver/", "system": 0, "attr": 16},
  {"name": "signed_driver/TVCX-VCOM.inf", "data": "[Version]\r\nSignature=\"$Windows NT$\"\r\n", "method": "deflated", "system": 0, "attr": 32},
  {"name": "signed_driver/tvcx-vcom.cat", "data": "catalogue", "system": 0, "attr": 33},
  {"name": "signed_driver/amd64/deeper/tvcx.sys", "data": "driver", "method": "deflated", "system": 0, "attr": 32}]}'
expect 'grep -qx "unzipped: yes" "$work/driver.out"' "the driver package comes out whole"
expect '[ "$(head -c 9 "$work/driver/signed_driver/TVCX-VCOM.inf")" = "[Version]" ]' "the read-only file in the way is replaced"
expect '[ "$(cat "$work/driver/signed_driver/amd64/deeper/tvcx.sys")" = driver ]' "nested folders are made"
expect '[ -f "$work/driver/signed_driver/tvcx-vcom.cat" ] && ! owner_writes "$work/driver/signed_driver/tvcx-vcom.cat"' \
    "a read-only entry comes out read-only"
expect 'owner_writes "$work/driver/signed_driver/TVCX-VCOM.inf"' "an ordinary entry comes out writable"
expect '[ -z "$(find "$work/driver" -name ".fwtool-*")" ]' "no temporary file is left"

unzip climbing '{"entries": [
  {"name": "../outside.txt", "data": "a"},
  {"name": "C:/drive.txt", "data": "b"},
  {"name": "/rooted.txt", "data": "c"},
  {"name": "sub\\..\\..\\up.txt", "data": "d"}]}'
expect 'grep -qx "unzipped: yes" "$work/climbing.out"' "names that climb out are taken"
expect '[ -f "$work/climbing/outside.txt" ] && [ -f "$work/climbing/drive.txt" ] && [ -f "$work/climbing/rooted.txt" ] && [ -f "$work/climbing/up.txt" ]' \
    "and land inside the folder"
expect '[ ! -e "$work/outside.txt" ] && [ ! -e "$work/up.txt" ]' "nothing is written beside it"

unzip device '{"entries": [{"name": "fine.txt", "data": "a"}, {"name": "sub/CON", "data": "to the console"}, {"name": "later.txt", "data": "b"}]}'
expect 'grep -qx "unzipped: no" "$work/device.out"' "an entry named like a device fails the extraction"
expect '[ -f "$work/device/fine.txt" ] && [ ! -e "$work/device/later.txt" ]' "at that entry, the ones before it staying"
expect '[ -z "$(find "$work/device" -iname "con*")" ]' "and nothing of that name is made"

exit $((failures > 0))
