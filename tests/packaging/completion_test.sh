#!/usr/bin/env bash
# The bash completion of firmware-update-tool: subcommands, each subcommand's own options, language codes
# of the installed language files, image names with blanks kept whole.
# Usage: completion_test.sh <completion script>
set -u
tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
# shellcheck disable=SC1090
source "$1"
mkdir -p "$tmp/langs"
touch "$tmp/langs/lang_en.ini" "$tmp/langs/lang_de.ini" "$tmp/langs/lang_TW.ini" "$tmp/my image.bin"
export _FIRMWARE_UPDATE_TOOL_LANGS=$tmp/langs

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
expect "--all --help --image --json --lang --port " firmware-update-tool program --
expect "--firmware-only " firmware-update-tool update --f
expect "--verbose " firmware-update-tool --lang de list --v
expect "TW de en " firmware-update-tool list --lang ""
(cd "$tmp" && expect "my image.bin " firmware-update-tool program --image my) || status=1
[ $status -eq 0 ] && echo "completion: all cases passed"
exit $status
