#!/usr/bin/env bash
# Runs a command on a display server of its own, started here and ended with it: an X server (Xvfb, no window
# manager) or a Wayland compositor (weston's headless back-end with its desktop shell). The compositor's
# socket and the command's session folder (XDG_RUNTIME_DIR) are private to the run.
# Usage: run_on_display.sh xvfb|weston COMMAND [ARGS...]
set -euo pipefail
kind=${1:?usage: run_on_display.sh xvfb|weston COMMAND [ARGS...]}
shift

runtime=$(mktemp -d "${TMPDIR:-/tmp}/fwtool-display.XXXXXX")
chmod 700 "$runtime"
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

# Waits for a started server until `ready` holds, at most 30 s: a loaded machine can be slow to start it.
wait_for_server() { # description, ready command...
    local what=$1
    shift
    for _ in $(seq 300); do
        "$@" && return 0
        if ! kill -0 "$server" 2>/dev/null; then
            echo "run_on_display: $what ended at its start" >&2
            cat "$runtime/server.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "run_on_display: $what did not start within 30 s" >&2
    cat "$runtime/server.log" >&2
    exit 1
}

case "$kind" in
xvfb)
    # Xvfb picks a free display and writes its number to this file.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$runtime/display" >"$runtime/server.log" 2>&1 &
    server=$!
    wait_for_server Xvfb grep -q . "$runtime/display"
    export DISPLAY=":$(head -n1 "$runtime/display")" QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    ;;
weston)
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-fwtool --width=1024 \
        --height=768 --no-config --idle-time=0 >"$runtime/server.log" 2>&1 &
    server=$!
    wait_for_server weston test -S "$runtime/wayland-fwtool"
    # An absolute socket path: the command may give its programs session folders of their own.
    export WAYLAND_DISPLAY="$runtime/wayland-fwtool" QT_QPA_PLATFORM=wayland
    unset DISPLAY
    ;;
*)
    echo "run_on_display: unknown display server '$kind' (xvfb or weston)" >&2
    exit 2
    ;;
esac
mkdir -m 700 "$runtime/session"
export XDG_RUNTIME_DIR="$runtime/session"
status=0
"$@" || status=$?
exit "$status"
