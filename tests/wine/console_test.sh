#!/usr/bin/env bash
# Runs wine_console_tests with a console: Wine gives a program one when it is started on a terminal, so it runs
# on a pseudo-terminal (script). What the console shows is the terminal's business; the results come from
# GoogleTest's XML report.
# Usage: console_test.sh WINE_CONSOLE_TESTS_EXE
set -euo pipefail
tests=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
use_wine_prefix "$(cd "$(dirname "$tests")/.." && pwd)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report="$work/report.xml"
command="wine $(printf '%q' "$tests") --gtest_output=xml:$(printf '%q' "$(winepath -w "$report")")"
code=0
TERM=xterm script -qec "$command" /dev/null </dev/null >"$work/screen" 2>&1 || code=$?
[ -s "$report" ] || { echo "no report (exit $code); the screen:"; cat -v "$work/screen"; exit 1; }
python3 - "$report" <<'PY'
import sys
import xml.etree.ElementTree as tree
for case in tree.parse(sys.argv[1]).iter("testcase"):
    failures = case.findall("failure")
    print(("FAILED: " if failures else "ok: ") + case.get("classname") + "." + case.get("name"))
    for failure in failures:
        print("  " + failure.get("message", "").replace("\n", "\n  "))
PY
exit $((code != 0))
