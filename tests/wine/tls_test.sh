#!/usr/bin/env bash
# The service over https under Wine: WinINet verifies the peer against the prefix's Root store, with its host
# name and dates. A loopback TLS service (Python's) under a test authority is refused while the authority is
# not in the store and answered once it is; a certificate for another host, an expired one and one of an
# unknown authority stay refused, and a redirect from https to plain http is not followed. A refused peer
# reads no request. Both the exchange itself (exchange_probe, with WinINet's code) and `check` are asked.
# Usage: tls_test.sh CLI_EXE EXCHANGE_PROBE ROOT_STORE MAKE_TLS_CERTS
set -euo pipefail
cli=$1
probe=$2
store=$3
make_certs=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_prefix.sh"
use_wine_prefix "$(cd "$(dirname "$cli")/.." && pwd)"

work=$(mktemp -d)
pids=()
certs=$work/certs
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ ! -f "$certs/test_ca.pem" ] || wine "$store" remove "$(winepath -w "$certs/test_ca.pem")" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$certs"
sh "$make_certs" "$certs"
authority=$(winepath -w "$certs/test_ca.pem")

mkdir -p "$work/program"
cp -r "$(dirname "$cli")/." "$work/program/"
rm -rf "$work/program/Download" "$work/program/log"
mkdir -p "$work/program/Download"
printf '[Info]\r\nVersion=V2.0.0\r\n' >"$work/program/Download/DOWNLOAD.ini"
printf '[Service]\r\nsignKey=0123456789abcdef0123456789abcdef\r\n' >"$work/program/configs/UpdateService.ini"
tool="$work/program/$(basename "$cli")"
failures=0

ok() { echo "ok: $1"; }
failed() {
    echo "FAILED: $1"
    [ -z "${2:-}" ] || sed 's/^/  /' "$2"
    failures=$((failures + 1))
}

# serve NAME [STUB OPTIONS...]: starts a stand-in service that logs the requests it reads to $work/NAME.log;
# its port in $port.
serve() {
    local name=$1
    shift
    rm -f "$work/$name.port"
    : >"$work/$name.log"
    python3 "$here/service_stub.py" "$work/$name.port" --log "$work/$name.log" "$@" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/$name.port" ] && break; sleep 0.1; done
    port=$(cat "$work/$name.port")
}

# exchange URL EXPECTED: the probe's line starts with EXPECTED ("answered 200", "failed tls").
exchange() {
    (cd "$work" && wine "$probe" "$1") 2>&1 | tr -d '\r' >"$work/probe.txt" || true
    if grep -q "^$2" "$work/probe.txt"; then
        ok "$3: $(cat "$work/probe.txt")"
    else
        failed "$3: expected \"$2\"" "$work/probe.txt"
    fi
}

# check BASE EXPECTED_EXIT DESCRIPTION [TEXT]: `check` against the service at BASE; its output holds TEXT.
check() {
    printf '[Environment]\r\naction=release\r\n[WebServiceHost_US]\r\nhost=%s\r\n[HttpDownload_US]\r\nsite=%s\r\n' \
        "$1" "$1" >"$work/program/configs/DodiriveDadiSite.ini"
    local code=0
    (cd "$work" && wine "$tool" check --json --lang en) >"$work/out" 2>&1 || code=$?
    tr -d '\r' <"$work/out" >"$work/out.txt"
    if [ "$code" -eq "$2" ]; then
        ok "$3 (check exit $code)"
    else
        failed "$3: check exit $code, expected $2" "$work/out.txt"
    fi
    if [ -n "${4:-}" ] && ! grep -qF -- "$4" "$work/out.txt"; then
        failed "$3: no \"$4\" in what check said" "$work/out.txt"
    fi
}

# The runtime's TLS error, not a failed connect (28), with its cause.
tls_error='"message":"Unknown server error, code 30 (the TLS certificate of localhost could not be verified)"'


# unread NAME DESCRIPTION: the service NAME read no request.
unread() {
    if [ -s "$work/$1.log" ]; then
        failed "$2: the service read requests" "$work/$1.log"
    else
        ok "$2: the service read no request"
    fi
}

target=/services/firmwareManagerService
wine "$store" remove "$authority" >/dev/null 2>&1 || true

serve trusted --tls "$certs/loopback.pem" "$certs/loopback.key"
base=https://localhost:$port
exchange "$base$target" "failed tls" "an authority the system does not know"
check "$base" 11 "an authority the system does not know" "$tls_error"
unread trusted "an authority the system does not know"

wine "$store" add "$authority" || failed "the test authority could not be added to the Root store"
exchange "$base$target" "answered 200" "the authority in the Root store"
check "$base" 10 "the authority in the Root store: the service's versions are read"
if grep -q "POST $target" "$work/trusted.log"; then
    ok "the service read the calls"
else
    failed "the service read no call" "$work/trusted.log"
fi

for refused in "elsewhere:a certificate for another host" "expired:an expired certificate" \
    "unknown:a certificate of an authority nobody trusts"; do
    name=${refused%%:*}
    what=${refused#*:}
    serve "$name" --tls "$certs/$name.pem" "$certs/$name.key"
    exchange "https://localhost:$port$target" "failed tls" "$what"
    check "https://localhost:$port" 11 "$what" "$tls_error"
    unread "$name" "$what"
done

serve plain
serve redirecting --tls "$certs/loopback.pem" "$certs/loopback.key" --redirect "http://127.0.0.1:$port$target"
exchange "https://localhost:$port$target" "answered 302" "a redirect to plain http is the answer"
check "https://localhost:$port" 11 "a redirect to plain http"
unread plain "a redirect to plain http is not followed"

exit $((failures > 0))
