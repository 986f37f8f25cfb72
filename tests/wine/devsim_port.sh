# Sourced by the Wine test scripts: devsim on a pseudo-terminal, linked into the Wine prefix as a COM port.

devsim_pid=

# start_devsim DEVSIM OUTPUT [OPTIONS...]: starts it and waits until it names its port (in $devsim_pty).
start_devsim() {
    local devsim=$1 output=$2
    shift 2
    : >"$output"
    "$devsim" pty "$@" >"$output" 2>&1 &
    devsim_pid=$!
    devsim_pty=
    for _ in $(seq 100); do
        devsim_pty=$(sed -n 's/^port: //p' "$output")
        [ -n "$devsim_pty" ] && return 0
        sleep 0.05
    done
    echo "devsim named no port: $(cat "$output")" >&2
    return 1
}

# Ends devsim; it then writes what it received to its output.
stop_devsim() {
    if [ -n "$devsim_pid" ]; then
        kill -TERM "$devsim_pid" 2>/dev/null || true
        wait "$devsim_pid" 2>/dev/null || true
        devsim_pid=
    fi
}

# link_port COMn: Wine opens COMn through $WINEPREFIX/dosdevices/comn (lower case).
link_port() {
    local name
    name=$(echo "$1" | tr 'A-Z' 'a-z')
    ln -sfn "$devsim_pty" "$WINEPREFIX/dosdevices/$name"
}
