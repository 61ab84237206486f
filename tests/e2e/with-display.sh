#!/usr/bin/env bash
# Runs a command in a private desktop: an Xvfb display (1920x1080) with the openbox window
# manager, a private D-Bus session, and fresh XDG directories, all removed afterwards.
# usage: with-display.sh [--scale N] command [args...]
set -euo pipefail

scale=1
if [[ "${1:-}" == "--scale" ]]; then
    scale=$2
    shift 2
fi

tmp=$(mktemp -d /tmp/dovrel-e2e.XXXXXX)
xvfb_pid=""
wm_pid=""
cleanup() {
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -m 0700 "$tmp/run"
mkdir -p "$tmp/data" "$tmp/cache" "$tmp/config"
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config"
export XDG_RUNTIME_DIR="$tmp/run" DOVREL_E2E_TMP="$tmp"
unset WAYLAND_DISPLAY
# No accessibility bus: it is not under test and only adds start-up noise.
export NO_AT_BRIDGE=1

# Xvfb picks a free display number and writes it to fd 3 once it accepts connections. Two
# fixtures starting at once can race for a number, so each start is checked and retried.
start_xvfb() {
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 600); do
        [[ -s "$tmp/display" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    [[ -s "$tmp/display" ]] || return 1
    export DISPLAY=":$(head -n1 "$tmp/display")"
    for _ in $(seq 600); do
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        # Ours must be the server that answers (another one may hold the number).
        xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

start_openbox() {
    openbox >"$tmp/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 600); do
        wmctrl -m >/dev/null 2>&1 && return 0
        kill -0 "$wm_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

started=""
for _ in 1 2 3 4 5 6; do
    if start_xvfb && start_openbox; then
        started=yes
        break
    fi
    if [[ -n "$wm_pid" ]]; then kill "$wm_pid" 2>/dev/null || true; fi
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    wm_pid=""
    xvfb_pid=""
    # Two fixtures that lost the same race would otherwise retry in step and lose it again.
    sleep "0.$((RANDOM % 9 + 1))"
done
if [[ -z "$started" ]]; then
    echo "with-display: could not start Xvfb and openbox" >&2
    cat "$tmp/xvfb.log" "$tmp/openbox.log" >&2 2>/dev/null || true
    exit 1
fi

if [[ "$scale" != 1 ]]; then
    export GDK_SCALE="$scale"
fi
set +e
dbus-run-session -- "$@"
status=$?
set -e
exit "$status"
