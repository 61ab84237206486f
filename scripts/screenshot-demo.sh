#!/usr/bin/env bash
# Takes the README's screenshot of the demo: runs `make demo`'s build and server on a private
# display (tests/e2e/with-display.sh), waits for the window and the page, and saves the window,
# frame included, as docs/demo.png.
# usage: scripts/screenshot-demo.sh [BUILD_DIR] [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-demo}
port=${2:-8743}
out=docs/demo.png
# The window is read through GDK from Python (not needed by the build or the tests).
if ! /usr/bin/python3 -c 'import gi; gi.require_version("GdkX11", "3.0")' 2>/dev/null; then
    echo "screenshot-demo: needs python3-gi and gir1.2-gtk-3.0 (apt-get install them)" >&2
    exit 1
fi

tests/e2e/with-display.sh bash -c '
    set -euo pipefail
    demo/run.sh "$1" "$2" >"$DOVREL_E2E_TMP/demo.log" 2>&1 &
    window=""
    for _ in $(seq 900); do
        window=$(xdotool search --onlyvisible --name "^Dovrel$" 2>/dev/null | head -n1 || true)
        [[ -n "$window" ]] && break
        sleep 1
    done
    [[ -n "$window" ]] || { cat "$DOVREL_E2E_TMP/demo.log" >&2; exit 1; }
    # The page has loaded its script; give its first calls and the window events a moment.
    for _ in $(seq 100); do
        grep -q "GET /demo.js" "$DOVREL_E2E_TMP/demo.log" && break
        sleep 0.1
    done
    sleep 3
    /usr/bin/python3 - "$window" "$3" <<"PYTHON"
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11

display = GdkX11.X11Display.get_default()
window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[1]))
frame = window.get_frame_extents()
root = Gdk.get_default_root_window()
shot = Gdk.pixbuf_get_from_window(root, frame.x, frame.y, frame.width, frame.height)
shot.savev(sys.argv[2], "png", [], [])
PYTHON
    wmctrl -c Dovrel
    wait
' _ "$build" "$port" "$(pwd)/$out"
echo "saved $out"
