#!/usr/bin/env bash
# Installs the Debian packages Dovrel needs to build, run and test.
# Idempotent: when every package is present it changes nothing; otherwise it
# runs one `apt-get update` and installs only what is missing.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake make pkg-config
    # a compiler cache and a fast linker (the build uses them when they are there)
    ccache mold
    # libraries
    libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libenchant-2-dev
    nlohmann-json3-dev libicu-dev libpng-dev
    # tests and benchmarks; clang with libFuzzer and the sanitizer runtimes for the fuzz tests
    libgtest-dev libgmock-dev libbenchmark-dev clang-16 libclang-rt-16-dev
    # real-window test peers
    xvfb xauth openbox dbus wmctrl xdotool x11-utils x11-xserver-utils openssl python3-dbusmock
    # a screen reader's view in the real-window tests: the accessibility bus and an AT-SPI client
    at-spi2-core gir1.2-atspi-2.0
    # a display with two monitors: an X server with the dummy video driver
    xserver-xorg-core xserver-xorg-video-dummy
    # a Wayland session: Weston's headless compositor
    weston
    # the notification bench's baseline; Xlib, with which the start-up bench reads the screen
    libnotify-bin libx11-dev
    # packaging: the Debian package's computed dependencies, and the desktop-entry and
    # AppStream checks of the installed files; the signed apt repository (apt-ftparchive, gpg)
    # and lintian's verdict on the package
    dpkg-dev file desktop-file-utils appstream apt-utils gnupg lintian
    # the page API's declarations are type-checked and its example tested (test-time only)
    nodejs node-typescript
    # a comma-decimal locale, under which the tests check the numbers the program writes
    locales
    # the English dictionary the spell-checking tests use
    hunspell-en-us
    # the video decoders the package recommends (H.264, AAC, HEVC, AV1), which the real-window
    # tests play, and GStreamer's headers, with which the program looks for an H.264 decoder
    gstreamer1.0-libav gstreamer1.0-plugins-bad libgstreamer1.0-dev
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
if ((${#missing[@]} > 0)); then
    echo "install-deps: installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The tests' comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
    echo "install-deps: generating the de_DE.UTF-8 locale" >&2
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
