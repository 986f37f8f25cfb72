#!/usr/bin/env bash
# The bash completion of firmware-update-tool: subcommands, each subcommand's own options (long and short),
# language codes of the installed language files, serial numbers of the attached interfaces, image names with
# blanks kept whole.
# Usage: completion_test.sh <completion script>
set -u
tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
# shellcheck disable=SC1090
source "$1"
mkdir -p "$tmp/langs"
touch "$tmp/langs/lang_en.ini" "$tmp/langs/lang_de.ini" "$tmp/langs/lang_TW.ini" "$tmp/my image.bin"
export _FIRMWARE_UPDATE_TOOL_LANGS=$tmp/langs
# Two interfaces and a device of another maker, as sysfs lists USB devices.
for device in 1-1:0483:DEVSIM0001 1-2:0483:DEVSIM0002 1-3:10c4:OTHER0001; do
    IFS=: read -r name vendor serial <<<"$device"
    mkdir -p "$tmp/usb/$name"
    echo "$vendor" >"$tmp/usb/$name/idVendor"
    echo "$serial" >"$tmp/usb/$name/serial"
done
export _FIRMWARE_UPDATE_TOOL_USB=$tmp/usb

status=0
complete_line() { # the words typed, the last one being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _firmware_update_tool
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() { # expected completions (sorted, blank-separated), then the words
    local want=$1 got
    shift
    got=$(complete_line "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$*' completes to '$got', not '$want'"
        status=1
    fi
}

expect "check " firmware-update-tool ch
expect "--all --help --image --json --lang --no-progress --port --quiet --serial " firmware-update-tool program --
expect "--all --help --image --json --lang --no-progress --port --quiet --serial -h -i -p -q -s " \
    firmware-update-tool program -
expect "--quiet " firmware-update-tool list --q
expect "--help --json --lang --version -V -h " firmware-update-tool -
expect "DEVSIM0001 DEVSIM0002 " firmware-update-tool program --serial ""
expect "DEVSIM0002 " firmware-update-tool program -s DEVSIM0002
expect "--firmware-only " firmware-update-tool update --f
expect "--verbose " firmware-update-tool --lang de list --v
expect "TW de en " firmware-update-tool list --lang ""
(cd "$tmp" && expect "my image.bin " firmware-update-tool program --image my) || status=1
[ $status -eq 0 ] && echo "completion: all cases passed"
exit $status
