#!/usr/bin/env bash
# Runs a command in a private desktop: an Xvfb display (1920x1080) with the openbox window
# manager, a private D-Bus session, and fresh XDG directories, all removed afterwards.
# With --two-monitors the display is an X server with the dummy video driver instead, showing two
# 1280x1024 monitors side by side: GTK 3 counts a monitor only when it has a connected RandR
# output, and Xvfb has one output (its `xrandr --setmonitor` monitors without an output are
# skipped, and a second Xvfb screen is not seen at all).
# With --wayland the display is a private Weston compositor on its headless backend instead (one
# output of 1920x1080 physical pixels at the given scale, no seat: no pointer, keyboard or focus), reached through a
# socket in the run's own runtime folder, with GDK_BACKEND=wayland and no DISPLAY.
# With --wayland --pixman that compositor paints its screen (with pixman, on the CPU) and lets
# weston-screenshooter grab it (its debugging protocols are on); without, it draws nothing.
# usage: with-display.sh [--scale N] [--two-monitors | --wayland [--pixman]] command [args...]
set -euo pipefail

scale=1
monitors=1
wayland=""
painting=()
while true; do
    case "${1:-}" in
    --scale) scale=$2; shift 2 ;;
    --two-monitors) monitors=2; shift ;;
    --wayland) wayland=yes; shift ;;
    --pixman) painting=(--use-pixman --debug); shift ;;
    *) break ;;
    esac
done

tmp=$(mktemp -d /tmp/dovrel-e2e.XXXXXX)
xvfb_pid=""
wm_pid=""
weston_pid=""
cleanup() {
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -m 0700 "$tmp/run"
mkdir -p "$tmp/data" "$tmp/cache" "$tmp/config"
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config"
export XDG_RUNTIME_DIR="$tmp/run" DOVREL_E2E_TMP="$tmp"
# The user's download folder, inside the run's directory.
echo "XDG_DOWNLOAD_DIR=\"$tmp/downloads\"" > "$tmp/config/user-dirs.dirs"
unset WAYLAND_DISPLAY
# No accessibility bus: it is not under test and only adds start-up noise.
export NO_AT_BRIDGE=1

run_command() {
    set +e
    dbus-run-session -- "$@"
    status=$?
    set -e
    exit "$status"
}

# The socket is named relative to the runtime folder: the engine's sandboxed web processes see
# that folder's Wayland socket by that name only (an absolute path is not bound into them).
if [[ -n "$wayland" ]]; then
    # The output's size is given in logical pixels: 1920x1080 physical ones at any scale.
    weston --backend=headless-backend.so --socket=wayland-dovrel \
        --width=$((1920 / scale)) --height=$((1080 / scale)) --scale="$scale" --idle-time=0 \
        --no-config "${painting[@]}" --log="$tmp/weston.log" >/dev/null 2>&1 &
    weston_pid=$!
    for _ in $(seq 600); do
        [[ -S "$XDG_RUNTIME_DIR/wayland-dovrel" ]] && break
        kill -0 "$weston_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [[ ! -S "$XDG_RUNTIME_DIR/wayland-dovrel" ]]; then
        echo "with-display: could not start weston" >&2
        cat "$tmp/weston.log" >&2 2>/dev/null || true
        exit 1
    fi
    unset DISPLAY
    export WAYLAND_DISPLAY=wayland-dovrel GDK_BACKEND=wayland DOVREL_E2E_WM_PID=""
    # What the output's scale is, for tests to compare with what the program reads.
    export DOVREL_E2E_OUTPUT_SCALE="$scale"
    run_command "$@"
fi

# Xvfb picks a free display number and writes it to fd 3 once it accepts connections. Two
# fixtures starting at once can race for a number, so each start is checked and retried.
start_xvfb() {
    : >"$tmp/display"
    if ((monitors == 1)); then
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    else
        # The server reads a configuration from an absolute path only when run as root.
        printf '%s\n' 'Section "Device"' '  Identifier "dummy"' '  Driver "dummy"' \
            '  VideoRam 256000' 'EndSection' >"$tmp/xorg.conf"
        Xorg -displayfd 3 -config "$tmp/xorg.conf" -noreset -nolisten tcp \
            -logfile "$tmp/xorg.log" 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    fi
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
        if xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null; then
            ((monitors == 1)) || two_monitors || return 1
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# The dummy driver's first two outputs, each given a 1280x1024 mode, side by side.
two_monitors() {
    local modeline
    modeline=$(gtf 1280 1024 60 | sed -n 's/.*Modeline "[^"]*"//p')
    # shellcheck disable=SC2086 # the modeline is a list of numbers and flags
    xrandr --newmode desk $modeline &&
        xrandr --addmode DUMMY0 desk && xrandr --addmode DUMMY1 desk &&
        xrandr --output DUMMY0 --mode desk --pos 0x0 --primary \
            --output DUMMY1 --mode desk --pos 1280x0 &&
        # A full query makes the server probe its outputs again; until one, clients that read
        # the current state (GDK does) see only the first monitor.
        xrandr --query >/dev/null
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
for attempt in 1 2 3 4 5 6; do
    if start_xvfb && start_openbox; then
        started=yes
        break
    fi
    # Said at once: a case that runs out of time while the display is still being made then
    # shows why in its output.
    echo "with-display: attempt $attempt to start the X server and openbox failed" >&2
    if [[ -n "$wm_pid" ]]; then kill "$wm_pid" 2>/dev/null || true; fi
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    wm_pid=""
    xvfb_pid=""
    # Two fixtures that lost the same race would otherwise retry in step and lose it again.
    sleep "0.$((RANDOM % 9 + 1))"
done
if [[ -z "$started" ]]; then
    echo "with-display: could not start the X server and openbox" >&2
    cat "$tmp/xvfb.log" "$tmp/openbox.log" >&2 2>/dev/null || true
    exit 1
fi

if [[ "$scale" != 1 ]]; then
    export GDK_SCALE="$scale"
fi
# A test that needs the window without a window manager ends this one.
export DOVREL_E2E_WM_PID="$wm_pid"
run_command "$@"
