#!/usr/bin/env bash
# Paths beyond ASCII in the Windows build under Wine, with the ANSI code page at 1252 and at 936 (Wine takes it
# from the locale it is started in): an archive below a folder named in Latin-1, Cyrillic or CJK unpacks, and
# the command line, itself in such a folder, reads an image named by such a path (absolute, and relative to a
# current folder of that kind) and names it so in its JSON. A path that passes through the C library's 8-bit
# calls is read in the ANSI code page and names another file, or none.
# Usage: non_ascii_paths_test.sh UNZIP_PROBE_EXE CLI_EXE MAKE_ZIP_PY
set -euo pipefail
probe=$1
cli=$2
make_zip=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
use_wine_prefix "$(cd "$(dirname "$probe")/.." && pwd)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {
    if eval "$1"; then
        echo "ok: $2"
    else
        echo "FAILED: $2 ($1)"
        failures=$((failures + 1))
    fi
}

# Wine maps Windows names to the host's in the locale's character set, so both locales are UTF-8 ones; the
# Chinese one is made privately when the host lacks it.
chinese_path=
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
    localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8" >/dev/null 2>&1 || [ -d "$work/zh_CN.UTF-8" ] ||
        { echo "cannot make the zh_CN.UTF-8 locale" >&2; exit 1; }
    chinese_path=$work
fi

printf '{"entries": [{"name": "signed_driver/", "system": 0, "attr": 16},
  {"name": "signed_driver/TVCX-VCOM.inf", "data": "[Version]", "method": "deflated"}]}' >"$work/entries.json"
head -c 5000 /dev/urandom >"$work/image.bin"
# Runs a command in the case's locale (LOCPATH only where it was made privately: C.UTF-8 is the C library's).
in_wine() {
    if [ -n "$locale_path" ]; then LC_ALL=$locale LOCPATH=$locale_path "$@"; else LC_ALL=$locale "$@"; fi
}

for case in "C.UTF-8:1252" "zh_CN.UTF-8:936"; do
    locale=${case%%:*}
    code_page=${case#*:}
    locale_path=
    [ "$locale" = C.UTF-8 ] || locale_path=$chinese_path
    for folder in "José" "Юрий" "中文"; do
        what="$folder, code page $code_page"
        base="$work/$folder"
        mkdir -p "$base"
        python3 "$make_zip" "$base/driver.zip" "$work/entries.json"
        out="$base/out-$code_page"
        in_wine wine "$probe" "$(in_wine winepath -w "$base/driver.zip")" "$(in_wine winepath -w "$out")" \
            >"$work/unzip.out" 2>&1 || true
        check 'tr -d "\r" <"$work/unzip.out" | grep -qx "code page: $code_page"' "$what: Wine runs in that code page"
        check 'tr -d "\r" <"$work/unzip.out" | grep -qx "unzipped: yes" &&
            [ "$(cat "$out/signed_driver/TVCX-VCOM.inf" 2>/dev/null)" = "[Version]" ]' "$what: the archive unpacks"

        # The command line from a program folder below that folder; a port that is not there ends the run
        # once the image was read (5), an image that cannot be read before (4).
        if [ ! -d "$base/program" ]; then
            mkdir -p "$base/program"
            cp -r "$(dirname "$cli")/." "$base/program/"
        fi
        cp "$work/image.bin" "$base/$folder.bin"
        image=$(in_wine winepath -w "$base/$folder.bin")
        for how in absolute relative; do
            argument=$image
            [ "$how" = absolute ] || argument="$folder.bin"
            code=0
            (cd "$base" && in_wine wine "$base/program/$(basename "$cli")" program --image "$argument" \
                --port COM42 --json --lang en) >"$work/program.json" 2>/dev/null || code=$?
            check '[ "$code" -eq 5 ]' "$what: an image named by its $how path is read (exit $code)"
            check '[ "$(python3 -c "import json,sys; d = json.load(sys.stdin); print(d[\"image\"], d[\"imageBytes\"])" \
                <"$work/program.json")" = "$image 5000" ]' "$what: and named in the JSON as it is, with its size"
        done
    done
done

exit $((failures > 0))
