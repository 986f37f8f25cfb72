#!/usr/bin/env bash
# The signed setup program under Wine, in a prefix of its own: its signature verifies against the build's
# authority and fails with one byte changed; a silent per-user install lays out the program folder (every file
# signed or byte-equal to the staged one), the uninstall entry and the shortcut, and the installed window and
# command line run; a repair keeps the user's settings and logs; an older setup program is refused and changes nothing; a
# silent uninstall leaves only what the tool or the user made there (the settings go with the program); the same per machine with /AllUsers.
# The installed tool's own update then downloads this setup program from a stand-in service, judges it by its
# signature, pinned publisher, product and version, and hands over to it when it is newer.
# Per machine, the setup program built with a test driver package stages it in the system's driver store.
# Usage: setup_test.sh SETUP_EXE AUTHORITY_PEM STAGE_FOLDER PROGRAM_FILES_LIST SETUP_WITH_TEST_DRIVER_EXE
set -euo pipefail
setup=$1
authority=$2
stage=$3
list=$4
setup_driver=$5
signer=$(dirname "$authority")/signer.crt
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$(dirname "$setup")/.." && pwd)
. "$here/wine_prefix.sh"
export FWTOOL_WINEPREFIX=$build_dir/wine-prefix-setup
rm -rf -- "$FWTOOL_WINEPREFIX"
use_wine_prefix "$build_dir"
# Wine names the profile folder after the account.
export USER=${USER:-$(id -un)}

work=$(mktemp -d)
service_pid=
trap '[ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null; rm -rf -- "$work" "$FWTOOL_WINEPREFIX"' EXIT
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

# The installed window, on a display of its own: the prefix's desktop is restarted with it and ended after.
window_shown() {
    local display_fd number status=1 id
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    local xvfb=$!
    if read -r -t 20 number <&"$display_fd"; then
        wineserver -k || true
        wineserver -w
        DISPLAY=":$number" wine "$user_dir/FirmwareUpdateTool.exe" >"$work/window.out" 2>&1 &
        for _ in $(seq 60); do
            id=$(DISPLAY=":$number" xdotool search --onlyvisible --class firmwareupdatetool.exe 2>/dev/null | head -n1)
            [ -n "$id" ] && break
            sleep 0.5
        done
        if [ -n "$id" ]; then
            DISPLAY=":$number" xdotool getwindowgeometry "$id" >"$work/window.geometry"
            DISPLAY=":$number" xdotool getwindowname "$id" >"$work/window.name"
            grep -q "Geometry: 800x600" "$work/window.geometry" && grep -q "V1" "$work/window.name" && status=0
        fi
        wineserver -k || true
        wineserver -w
    fi
    kill "$xvfb" 2>/dev/null || true
    exec {display_fd}>&-
    return "$status"
}
expect 'window_shown' "the installed window starts: 800 x 600, its title naming the version"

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

# The tool's own update: the stand-in service publishes this setup program as the tool's package.
python3 "$here/service_stub.py" --setup "$setup" "$work/service.port" &
service_pid=$!
for _ in $(seq 50); do [ -s "$work/service.port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/service.port")"
thumbprint=$(openssl x509 -in "$signer" -outform DER | sha256sum | cut -d' ' -f1)
publisher=$(openssl x509 -in "$signer" -noout -subject -nameopt multiline | sed -n 's/^ *commonName *= //p')
printf '[Service]\r\nsignKey=0123456789abcdef0123456789abcdef\r\n[Installer]\r\npublisher=%s\r\npublisherThumbprint=%s\r\n' \
    "$publisher" "$thumbprint" >"$user_dir/configs/UpdateService.ini"
printf '[Environment]\r\naction=release\r\n[WebServiceHost_US]\r\nhost=%s\r\n[HttpDownload_US]\r\nsite=%s\r\n' \
    "$base" "$base" >"$user_dir/configs/DodiriveDadiSite.ini"
version_file=$(cat "$user_dir/DodiriveDadiVer.ini")
expect 'run "$user_dir/FirmwareUpdateToolCli.exe" update --json --yes --lang en' "update: ends with 0"
expect 'cmp -s "$user_dir/Packages/FIRMWARETOOL_setup.exe" "$setup"' "update: the setup program is downloaded and unpacked"
expect 'grep -q "\"installer\":\"not-offered\"" "$work/run.out" && grep -q "$version is not newer" "$work/run.out"' \
    "update: the same version, read from the setup program's version resource, is not offered"
# An older tool hands over. Wine accepts the test signature without its authority (its trust check does not
# ask for a trusted root), so this is as far as Wine shows it; the started setup program is ended here.
printf '[Info]\r\nVersion=V0.9.0\r\n' >"$user_dir/DodiriveDadiVer.ini"
status=0
(cd "$work" && timeout 120 wine "$user_dir/FirmwareUpdateToolCli.exe" update --json --yes --lang en) >"$work/run.out" 2>&1 ||
    status=$?
wineserver -k || true
expect '[ "$status" -eq 0 ] && grep -q "\"installer\":\"started\"" "$work/run.out"' \
    "update: an older tool hands over to the setup program and says so in its document (exit $status)"
printf '%s' "$version_file" >"$user_dir/DodiriveDadiVer.ini"
kill "$service_pid" 2>/dev/null || true
service_pid=
rm -rf "$user_dir/Packages" "$user_dir/Download"

expect 'run "$user_dir/Uninstall.exe" /S' "per user: the silent uninstall ends with 0"
left=$(cd "$user_dir" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
expect '[ "$left" = "./Log/run.log " ]' "per user: only the user's log is left (left: $left)"
expect '[ ! -f "$shortcut" ]' "per user: the shortcut is gone"
expect '[ -z "$(entry HKCU DisplayVersion)" ]' "per user: the uninstall entry is gone"

# Per user, a setup program with a driver package stages nothing: that needs an administrator's install.
expect 'run "$setup_driver" /S' "per user with a driver package: the silent install ends with 0"
expect '[ -z "$(entry HKCU DriverInf)" ]' "per user: no driver package is staged"
expect 'run "$user_dir/Uninstall.exe" /S' "per user with a driver package: the silent uninstall ends with 0"

machine_dir="$WINEPREFIX/drive_c/Program Files/FirmwareUpdateTool"
expect 'run "$setup_driver" /S /AllUsers' "per machine: the silent install ends with 0"
staged=$(entry HKLM DriverInf)
expect '[ -n "$staged" ] && grep -q "Firmware Update Tool tests" "$WINEPREFIX/drive_c/windows/inf/$staged"' \
    "per machine: the driver package is staged in the system's driver store ($staged)"
expect 'folder_complete "$machine_dir"' "per machine: every program file is in Program Files"
expect '[ "$(entry HKLM DisplayVersion)" = "$version" ]' "per machine: the machine's uninstall entry"
expect 'run "$machine_dir/FirmwareUpdateToolCli.exe" --version && grep -q "V1" "$work/run.out"' \
    "per machine: the installed command line runs (--version)"
# Wine deletes a staged package only when forced (SUOI_FORCEDELETE), which the uninstaller does not ask for: a
# device may still use it. Its removal is seen on Windows only.
expect 'run "$machine_dir/Uninstall.exe" /S' "per machine: the silent uninstall ends with 0"
expect '[ ! -e "$machine_dir" ]' "per machine: nothing is left"
expect '[ -z "$(entry HKLM DisplayVersion)" ]' "per machine: the uninstall entry is gone"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
