#!/bin/sh
# Each benchmark program given: --help prints its usage and succeeds; an argument it does not know prints the
# usage on stderr and fails with 2, without measuring anything.
status=0
for program in "$@"; do
    out=$("$program" --help 2>/dev/null)
    code=$?
    case "$out" in
    usage:*) ;;
    *) echo "$program --help printed no usage (exit $code)"; status=1 ;;
    esac
    [ "$code" -eq 0 ] || { echo "$program --help failed with $code"; status=1; }
    err=$("$program" --no-such-option 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq 2 ] || { echo "$program --no-such-option ended with $code, not 2"; status=1; }
    case "$err" in
    usage:*) ;;
    *) echo "$program --no-such-option gave no usage on stderr"; status=1 ;;
    esac
done
exit $status
