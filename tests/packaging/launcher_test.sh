#!/bin/sh
# The package's launcher against a fake installation: the per-user copy of the program folder, its refresh
# when the package changes, files made in the copy kept, the executable of a running copy replaced.
# Usage: launcher_test.sh <configured launcher>
set -eu

tmp=$(mktemp -d)
busy_pid=
cleanup() {
    [ -z "$busy_pid" ] || kill "$busy_pid" 2>/dev/null || true
    chmod -R u+w "$tmp" 2>/dev/null || true
    rm -rf -- "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$tmp/prefix
master=$prefix/lib/firmware-update-tool
home=$tmp/home
copy=$home/.local/share/firmware-update-tool
report=$tmp/report
mkdir -p "$prefix/bin" "$master" "$home" "$tmp/cwd"
cp -- "$1" "$prefix/bin/firmware-update-tool"
chmod 755 "$prefix/bin/firmware-update-tool"

# A package whose tool (window and command line) reports where it runs from and with which arguments; $1 is
# the language file's text and tells versions apart.
make_package() {
    chmod -R u+w "$master"
    mkdir -p "$master/langs"
    for tool in FirmwareUpdateTool FirmwareUpdateToolCli; do
        # shellcheck disable=SC2016 # the fake tool expands these itself
        printf '#!/bin/sh\nprintf "%%s\\n%%s\\n%%s\\n%%s\\n" "$0" "$PWD" "$*" "$FIRMWARE_UPDATE_TOOL_LAUNCHER" >"$FAKE_REPORT"\n' \
            >"$master/$tool"
        chmod 755 "$master/$tool"
    done
    printf '%s\n' "$1" >"$master/langs/lang_en.ini"
    (cd "$master" && find . -type f ! -name .manifest -exec sha256sum {} + | sort -k 2) >"$master/.manifest"
    chmod -R a-w "$master" # as installed: the user may not write there
}

# Runs the launcher from an unrelated folder with a clean environment; arguments are NAME=value settings.
launch() {
    rm -f -- "$report"
    (cd "$tmp/cwd" && env -i PATH="$PATH" HOME="$home" FAKE_REPORT="$report" "$@" "$prefix/bin/firmware-update-tool")
}

# The same with arguments for the tool.
launch_with() {
    rm -f -- "$report"
    (cd "$tmp/cwd" && env -i PATH="$PATH" HOME="$home" FAKE_REPORT="$report" "$prefix/bin/firmware-update-tool" "$@")
}

expect_started_in() {
    [ -f "$report" ] || fail "the tool did not start"
    [ "$(sed -n 1p "$report")" = "$1/FirmwareUpdateTool" ] || fail "started $(sed -n 1p "$report"), not from $1"
    [ "$(sed -n 2p "$report")" = "$1" ] || fail "current directory $(sed -n 2p "$report"), not $1"
    # The tool starts its new version through the launcher after installing it.
    [ "$(sed -n 4p "$report")" = "$prefix/bin/firmware-update-tool" ] ||
        fail "the tool was told its launcher is '$(sed -n 4p "$report")'"
}

expect_text() { # folder, expected text of its language file
    [ "$(cat "$1/langs/lang_en.ini")" = "$2" ] || fail "$1/langs/lang_en.ini holds '$(cat "$1/langs/lang_en.ini")', not '$2'"
}

# First start: a complete, writable copy under ~/.local/share, run from there.
make_package v1
launch
expect_started_in "$copy"
expect_text "$copy" v1
cmp -s "$master/FirmwareUpdateTool" "$copy/FirmwareUpdateTool" || fail "executable not copied"
find "$copy" ! -perm -u+w | grep -q . && fail "read-only files in the copy: $(find "$copy" ! -perm -u+w)"

# A subcommand starts the command line from the copy, in the user's own folder (where its relative paths
# point), with every argument as given.
launch_with program --image "my image.bin" --json
[ -f "$report" ] || fail "the command line did not start"
[ "$(sed -n 1p "$report")" = "$copy/FirmwareUpdateToolCli" ] || fail "started $(sed -n 1p "$report"), not the command line"
[ "$(sed -n 2p "$report")" = "$tmp/cwd" ] || fail "the command line ran in $(sed -n 2p "$report"), not the user's folder"
[ "$(sed -n 3p "$report")" = "program --image my image.bin --json" ] || fail "arguments: $(sed -n 3p "$report")"
launch
expect_started_in "$copy"

# Same package again: nothing is copied, files the tool made stay.
mkdir -p "$copy/Download"
echo image >"$copy/Download/DOWNLOAD.bin"
echo edited >"$copy/langs/lang_en.ini"
launch
expect_started_in "$copy"
expect_text "$copy" edited

# A changed package refreshes its files and keeps the others.
make_package v2
launch
expect_started_in "$copy"
expect_text "$copy" v2
[ "$(cat "$copy/Download/DOWNLOAD.bin")" = image ] || fail "downloaded firmware lost at the refresh"

# A copy interrupted before its stamp was written is made again; so is one whose executable is gone.
echo edited >"$copy/langs/lang_en.ini"
rm -f -- "$copy/.installed-manifest"
launch
expect_text "$copy" v2
echo edited >"$copy/langs/lang_en.ini"
rm -f -- "$copy/FirmwareUpdateTool"
launch
expect_started_in "$copy"
expect_text "$copy" v2

# The executable of a copy that is still running is replaced, not written into.
cp /bin/sleep "$copy/FirmwareUpdateTool"
"$copy/FirmwareUpdateTool" 30 &
busy_pid=$!
make_package v3
launch || fail "refresh failed while the old copy runs"
expect_started_in "$copy"
expect_text "$copy" v3
kill "$busy_pid"
busy_pid=

# XDG_DATA_HOME is honoured when absolute (spaces included) and ignored when relative; a symlinked
# launcher still finds its installation.
launch "XDG_DATA_HOME=$tmp/data home"
expect_started_in "$tmp/data home/firmware-update-tool"
expect_text "$tmp/data home/firmware-update-tool" v3
mkdir -p "$tmp/links"
ln -s "$prefix/bin/firmware-update-tool" "$tmp/links/fwtool"
rm -f -- "$report"
(cd "$tmp/cwd" && env -i PATH="$PATH" HOME="$home" FAKE_REPORT="$report" XDG_DATA_HOME=relative "$tmp/links/fwtool")
expect_started_in "$copy"
[ ! -e "$tmp/cwd/relative" ] || fail "relative XDG_DATA_HOME used"

# A broken installation is reported and nothing starts.
chmod u+w "$master"
rm -f -- "$master/FirmwareUpdateToolCli"
if launch_with list 2>"$tmp/err"; then fail "launcher succeeded without the command line"; fi
grep -q "reinstall the package" "$tmp/err" || fail "no clear message: $(cat "$tmp/err")"
rm -f -- "$master/FirmwareUpdateTool"
if launch 2>"$tmp/err"; then fail "launcher succeeded without an executable"; fi
grep -q "reinstall the package" "$tmp/err" || fail "no clear message: $(cat "$tmp/err")"
[ ! -f "$report" ] || fail "something started"

echo "launcher: all cases passed"
