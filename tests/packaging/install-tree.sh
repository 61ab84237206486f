#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, as `make install` does, and checks the tree: the
# program, the desktop entry, the icon theme's sizes and the AppStream metadata, each where the
# desktop looks for it and valid by the freedesktop tools. A second prefix shows PREFIX is kept.
# usage: install-tree.sh <build-dir>
set -euo pipefail
build=$1
tmp=$(mktemp -d /tmp/dovrel-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install-tree: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
root="$tmp/root/usr"
expected=(
    bin/dovrel
    lib/dovrel/web-extensions/libdovrel-web-extension.so
    lib/dovrel/dovrel-video-probe
    share/applications/com.dovrel.desktop.desktop
    share/metainfo/com.dovrel.desktop.metainfo.xml
    share/icons/hicolor/scalable/apps/com.dovrel.desktop.svg
    share/man/man1/dovrel.1.gz
    share/doc/dovrel/copyright
    share/doc/dovrel/changelog.gz
)
for size in 16 32 48 64 128 256 512; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/com.dovrel.desktop.png")
done
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$actual" == "$wanted" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual"))"
[[ -x "$root/bin/dovrel" ]] || fail "the program is not executable"

# Each PNG has the size its folder names.
for size in 16 32 48 64 128 256 512; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/com.dovrel.desktop.png"
    file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done

entry="$root/share/applications/com.dovrel.desktop.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$root/share/metainfo/com.dovrel.desktop.metainfo.xml" ||
    fail "appstreamcli refused the metadata"
# The entry's window class is the class the program's window carries (the identifier), and
# its icon and command are what was installed.
grep -qx 'StartupWMClass=com.dovrel.desktop' "$entry" || fail "StartupWMClass"
grep -qx 'Icon=com.dovrel.desktop' "$entry" || fail "Icon"
grep -qx 'Exec=dovrel' "$entry" || fail "Exec"
# The safe graphics start, among the launcher's actions for the entry.
grep -qx 'Actions=safe-graphics;' "$entry" || fail "Actions"
sed -n '/^\[Desktop Action safe-graphics\]$/,/^\[/p' "$entry" |
    grep -qx 'Exec=env DOVREL_SAFE_GRAPHICS=1 dovrel' || fail "the safe-graphics action's Exec"
# The metadata's releases are the changelog's, newest first.
grep -q '<release version="0.1.0" date="2026-12-17">' \
    "$root/share/metainfo/com.dovrel.desktop.metainfo.xml" || fail "the metadata's release"
[[ "$(gzip -dc "$root/share/doc/dovrel/changelog.gz" | head -n1)" == "dovrel (0.1.0) stable; urgency=medium" ]] ||
    fail "the changelog's newest entry"
grep -q '<launchable type="desktop-id">com.dovrel.desktop.desktop</launchable>' \
    "$root/share/metainfo/com.dovrel.desktop.metainfo.xml" || fail "launchable"

# Another prefix.
DESTDIR="$tmp/other" cmake --install "$build" --prefix /opt/dovrel >/dev/null
[[ -x "$tmp/other/opt/dovrel/bin/dovrel" ]] || fail "--prefix /opt/dovrel was not honoured"
[[ -f "$tmp/other/opt/dovrel/share/applications/com.dovrel.desktop.desktop" ]] ||
    fail "the entry did not follow the prefix"
echo "install-tree: ok"
