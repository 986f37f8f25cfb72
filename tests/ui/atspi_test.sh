#!/usr/bin/env bash
# The tool as a screen reader sees it on Linux: started on the display run_on_display.sh gives it, in a D-Bus
# session of its own with the accessibility bus, and read over AT-SPI by atspi_check.py.
# Usage: atspi_test.sh TOOL_EXE   (inside run_on_display.sh)
set -euo pipefail
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
exec dbus-run-session -- bash -c '
    cd "$(dirname "$1")"
    # Qt announces itself on the accessibility bus only when asked to or when a screen reader runs.
    LC_ALL=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" >/dev/null 2>&1 &
    tool_pid=$!
    status=0
    /usr/bin/python3 "$2/atspi_check.py" CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS langs/lang_en.ini || status=$?
    kill "$tool_pid" 2>/dev/null || true
    wait "$tool_pid" 2>/dev/null || true
    exit "$status"
' bash "$tool" "$here"
