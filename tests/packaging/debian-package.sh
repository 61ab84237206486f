#!/usr/bin/env bash
# Builds the Debian package from the build tree as `make package` does, and checks it: its
# control fields and computed dependencies, its files, the packaging kind written into its
# program, that development builds are refused, and that the packaged program starts and shows
# its window on a private display.
# usage: debian-package.sh <build-dir> <e2e-display-fixture>
set -euo pipefail
build=$(cd "$1" && pwd)
fixture=$2
tmp=$(mktemp -d /tmp/dovrel-package.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "debian-package: $*" >&2; exit 1; }

# Without the publisher's key, whatever the build tree was configured with (the update path,
# with a key, is tests/packaging/apt-repository.sh).
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" -D CPACK_DOVREL_APT_KEYRING= \
    >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb="$tmp/out/dovrel_0.1.0_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no $deb: $(ls "$tmp/out")"

info=$(dpkg-deb --info "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[[ "$(field Package)" == dovrel ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == 0.1.0 ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ -n "$(field Description)" ]] || fail "no Description"
depends=$(field Depends)
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libglib2.0-0 libsoup-3.0-0 libc6 libenchant-2-2; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[[ "$(field Recommends)" == "hunspell-en-us | hunspell-dictionary, gstreamer1.0-libav, gstreamer1.0-plugins-bad" ]] ||
    fail "Recommends: $(field Recommends)"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | grep -v '/$' | sort)
wanted=$(printf '%s\n' ./usr/bin/dovrel ./usr/lib/dovrel/web-extensions/libdovrel-web-extension.so \
    ./usr/lib/dovrel/dovrel-video-probe \
    ./usr/share/applications/com.dovrel.desktop.desktop \
    ./usr/share/metainfo/com.dovrel.desktop.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/com.dovrel.desktop.svg \
    ./usr/share/man/man1/dovrel.1.gz ./usr/share/doc/dovrel/copyright \
    ./usr/share/doc/dovrel/changelog.gz \
    $(for s in 16 32 48 64 128 256 512; do
        echo "./usr/share/icons/hicolor/${s}x${s}/apps/com.dovrel.desktop.png"
    done) | sort)
[[ "$contents" == "$wanted" ]] || fail "package files differ:"$'\n'"$(diff <(echo "$wanted") <(echo "$contents"))"
# Built without the publisher's key, the package sets up no update source, and says so.
grep -q "the package sets up no update source" "$tmp/cpack.log" || fail "no word of the missing key"
dpkg-deb -e "$deb" "$tmp/control"
mkdir -p "$tmp/staged"
DPKG_ROOT="$tmp/staged" "$tmp/control/postinst" configure ""
[[ -z "$(find "$tmp/staged" -type f)" ]] || fail "postinst wrote a source without a key"
# Over a version that set one up, whose key went with it, it removes the source; a source that
# does not trust the package's keyring is not its making, and stays.
mkdir -p "$tmp/staged/etc/apt/sources.list.d"
staged_source="$tmp/staged/etc/apt/sources.list.d/dovrel.sources"
printf 'Types: deb\nSigned-By: /usr/share/keyrings/dovrel-archive-keyring.pgp\n' >"$staged_source"
DPKG_ROOT="$tmp/staged" "$tmp/control/postinst" configure 0.1.0
[[ -z "$(find "$tmp/staged" -type f)" ]] || fail "a source was left without its key"
printf 'Types: deb\nSigned-By: /etc/apt/keyrings/mirror.pgp\n' >"$staged_source"
DPKG_ROOT="$tmp/staged" "$tmp/control/postinst" configure 0.1.0 2>/dev/null
[[ -f "$staged_source" ]] || fail "a source of the administrator's own was removed"
rm -f "$staged_source"

# The packaged program carries the Debian text where the marker was; the build tree's keeps it.
dpkg-deb -x "$deb" "$tmp/root"
program="$tmp/root/usr/bin/dovrel"
grep -qa "__DOVREL_BUNDLE_TYPE_MARK__" "$program" && fail "the packaged program kept the marker"
grep -qa "__DOVREL_BUNDLE_TYPE_MARK__" "$build/bin/dovrel" || fail "the build tree's program lost it"

# A build for another web host, with a development certificate or with the inspector, is not
# packaged.
for override in CPACK_DOVREL_WEB_HOST=localhost:8443 CPACK_DOVREL_DEV_CERTIFICATE=/tmp/dev.pem \
    CPACK_DOVREL_INSPECTOR=ON; do
    if cpack --config "$build/CPackConfig.cmake" -B "$tmp/refused" -D "$override" \
        >"$tmp/refused.log" 2>&1; then
        fail "packaged a development build ($override)"
    fi
    grep -q "refusing to package" "$tmp/refused.log" || { cat "$tmp/refused.log" >&2; fail "$override"; }
done

# The packaged program starts and shows its window, then ends with status 0 when it is closed.
"$fixture" bash -c '
    "$1" 2>"$2/stderr" & pid=$!
    window=""
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "^Dovrel$" | head -n1 || true)
        [[ -n "$window" ]] && break
        kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
        sleep 0.1
    done
    [[ -n "$window" ]] || { echo "no window after 30 s" >&2; exit 1; }
    xprop -id "$window" WM_CLASS | grep -q "\"com.dovrel.desktop\", \"com.dovrel.desktop\"" ||
        { echo "window class: $(xprop -id "$window" WM_CLASS)" >&2; exit 1; }
    wmctrl -c Dovrel
    wait "$pid"
' _ "$program" "$tmp" || { cat "$tmp/stderr" >&2 || true; fail "the packaged program did not run"; }
echo "debian-package: ok"
