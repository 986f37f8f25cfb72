# Sourced by the Wine test scripts: a private, headless Wine prefix beside the build's bin/ and tests/ folders,
# made once (under a lock, as CTest runs tests side by side).
# use_wine_prefix BUILD_DIR: exports WINEPREFIX and the quiet, headless settings, and makes the prefix.
use_wine_prefix() {
    export WINEPREFIX=${FWTOOL_WINEPREFIX:-$1/wine-prefix}
    export WINEDEBUG=-all
    # No Mono or Gecko installer dialogs: the tests need neither.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i >/dev/null 2>&1 || true
            wineserver -w
            [ -f "$WINEPREFIX/system.reg" ] || { echo "wine prefix $WINEPREFIX not made" >&2; exit 1; }
        fi
        # One server for the whole run: a program started just as a lingering server shuts down cannot reach
        # it. It stays 30 s after the last program; a server already running refuses to start another. A new
        # one is awaited here (a first program connects), so that no program of a parallel test starts a
        # second server meanwhile.
        if wineserver -p30 9>&- >/dev/null 2>&1; then
            wine cmd.exe /c exit 9>&- >/dev/null 2>&1 || true
        fi
    ) 9>"$WINEPREFIX.lock"
}

# program_folder_with_image EXE WORK BYTES: WORK/program is EXE's folder as built, without downloads or logs,
# with an image of BYTES random bytes as Download/DOWNLOAD.bin; image_md5 is its digest.
program_folder_with_image() {
    mkdir -p "$2/program"
    cp -r "$(dirname "$1")/." "$2/program/"
    rm -rf "$2/program/Download" "$2/program/log"
    mkdir -p "$2/program/Download"
    head -c "$3" /dev/urandom >"$2/program/Download/DOWNLOAD.bin"
    image_md5=$(md5sum <"$2/program/Download/DOWNLOAD.bin" | cut -d' ' -f1)
}
