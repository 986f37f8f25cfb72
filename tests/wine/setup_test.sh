#!/usr/bin/env bash
# The signed setup program under Wine, in a prefix of its own: its signature verifies against the build's
# authority and fails with one byte changed; a silent per-user install lays out the program folder (every file
# signed or byte-equal to the staged one), the uninstall entry and the shortcut, and the installed command line
# runs; a repair keeps the user's settings and logs; an older setup program is refused and changes nothing; a
# silent uninstall leaves only what the tool or the user made there (the settings go with the program); the same per machine with /AllUsers.
# Usage: setup_test.sh SETUP_EXE AUTHORITY_PEM STAGE_FOLDER PROGRAM_FILES_LIST
set -euo pipefail
setup=$1
authority=$2
stage=$3
list=$4
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$(dirname "$setup")/.." && pwd)
. "$here/wine_prefix.sh"
export FWTOOL_WINEPREFIX=$build_dir/wine-prefix-setup
rm -rf -- "$FWTOOL_WINEPREFIX"
use_wine_prefix "$build_dir"
# Wine names the profile folder after the account.
export USER=${USER:-$(id -un)}

work=$(mktemp -d)
trap 'rm -rf -- "$work" "$FWTOOL_WINEPREFIX"' EXIT
failures=0
expect() {
    if eval "$1"; then
        echo "ok: $2"
    else
        echo "FAILED: $2 ($1)"
        failures=$((failures + 1))
    fi
}
verifies() { osslsigncode verify -CAfile "$authority" -in "$1" >"$work/verify.out" 2>&1; }
# Runs a program of the prefix and waits for every process it started (the uninstaller runs from a copy).
run() {
    local status=0
    wine "$@" >"$work/run.out" 2>&1 || status=$?
    wineserver -w
    return "$status"
}
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\FirmwareUpdateTool'
entry() { wine reg query "$1\\$key" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
# Every program file there, each executable signed, each other file as staged.
folder_complete() {
    local dir=$1 file
    while IFS= read -r file; do
        [ -f "$dir/$file" ] || { echo "missing: $file"; return 1; }
        case $file in
        *.exe) verifies "$dir/$file" || { echo "not signed: $file"; return 1; } ;;
        *) cmp -s "$dir/$file" "$stage/$file" || { echo "differs: $file"; return 1; } ;;
        esac
    done <"$list"
}

expect 'verifies "$setup"' "the setup program's signature verifies against the build's authority"
cp "$setup" "$work/changed.exe"
size=$(stat -c %s "$setup")
byte=$(od -An -tu1 -j $((size / 2)) -N1 "$setup" | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$work/changed.exe" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
expect '! verifies "$work/changed.exe"' "one byte changed: the signature no longer verifies"

user_dir=$WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/FirmwareUpdateTool
shortcut="$WINEPREFIX/drive_c/users/$USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Firmware Update Tool.lnk"
expect 'run "$setup" /S' "per user: the silent install ends with 0"
expect 'folder_complete "$user_dir"' "per user: every program file is in the program folder, signed or as staged"
expect 'verifies "$user_dir/Uninstall.exe"' "per user: the uninstaller is signed"
expect '[ -f "$shortcut" ]' "per user: the Start-menu shortcut"
expect '[ "$(entry HKCU QuietUninstallString)" = "\"C:\\users\\$USER\\AppData\\Local\\Programs\\FirmwareUpdateTool\\Uninstall.exe\" /S" ]' \
    "per user: the uninstall entry names the silent uninstall"
version=$(entry HKCU DisplayVersion)
expect '[ -n "$version" ]' "per user: the uninstall entry names the version"
expect 'run "$user_dir/FirmwareUpdateToolCli.exe" --version && grep -q "V1" "$work/run.out"' \
    "the installed command line runs (--version)"

# What the user made or changed in the program folder stays through a repair.
mkdir -p "$user_dir/Log"
echo "user's log" >"$user_dir/Log/run.log"
printf '[Font]\r\nEdited=1\r\n' >"$user_dir/configs/Config.ini"
rm -f "$user_dir/reset.bat"
expect 'run "$setup" /S' "repair: the silent install over the same version ends with 0"
expect 'grep -q Edited=1 "$user_dir/configs/Config.ini"' "repair: the user's settings are kept"
expect '[ -f "$user_dir/Log/run.log" ]' "repair: the user's log is kept"
expect '[ -f "$user_dir/reset.bat" ]' "repair: a missing program file is put back"

# A newer installation is not replaced by this one.
wine reg add "HKCU\\$key" /v DisplayVersion /d 99.0.0 /f >/dev/null 2>&1
rm -f "$user_dir/reset.bat"
status=0
run "$setup" /S || status=$?
expect '[ "$status" -ne 0 ]' "downgrade: the older setup program fails (exit $status)"
expect '[ ! -f "$user_dir/reset.bat" ]' "downgrade: nothing is installed"
wine reg add "HKCU\\$key" /v DisplayVersion /d "$version" /f >/dev/null 2>&1

expect 'run "$user_dir/Uninstall.exe" /S' "per user: the silent uninstall ends with 0"
left=$(cd "$user_dir" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
expect '[ "$left" = "./Log/run.log " ]' "per user: only the user's log is left (left: $left)"
expect '[ ! -f "$shortcut" ]' "per user: the shortcut is gone"
expect '[ -z "$(entry HKCU DisplayVersion)" ]' "per user: the uninstall entry is gone"

machine_dir="$WINEPREFIX/drive_c/Program Files/FirmwareUpdateTool"
expect 'run "$setup" /S /AllUsers' "per machine: the silent install ends with 0"
expect 'folder_complete "$machine_dir"' "per machine: every program file is in Program Files"
expect '[ "$(entry HKLM DisplayVersion)" = "$version" ]' "per machine: the machine's uninstall entry"
expect 'run "$machine_dir/FirmwareUpdateToolCli.exe" --version && grep -q "V1" "$work/run.out"' \
    "per machine: the installed command line runs (--version)"
expect 'run "$machine_dir/Uninstall.exe" /S' "per machine: the silent uninstall ends with 0"
expect '[ ! -e "$machine_dir" ]' "per machine: nothing is left"
expect '[ -z "$(entry HKLM DisplayVersion)" ]' "per machine: the uninstall entry is gone"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
