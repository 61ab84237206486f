#!/usr/bin/env bash
# The update path of the Debian package, end to end: the package built as the publisher builds
# it (with a throwaway signing key and a repository of the test's own), lintian's verdict on it,
# its maintainer scripts in a staged tree, and apt 2.6 against a repository made by
# scripts/make-repo.sh, with a private configuration that leaves the machine's apt untouched:
# the newer version is the candidate and downloads verified; an altered index, an altered or
# foreign signature and an altered package are refused.
# usage: apt-repository.sh <build-dir> <source-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
tmp=$(mktemp -d /tmp/dovrel-apt.XXXXXX)
cleanup() {
    for home in "$tmp"/keys/*/; do GNUPGHOME="$home" gpgconf --kill all 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "apt-repository: $*" >&2; exit 1; }
arch=$(dpkg --print-architecture)

# A configuration of apt's own in <folder>, reading <source list> and <folder>/sources.d, with
# empty folders and state for everything else: the machine's apt is left untouched.
apt_conf() { # <folder> <source list>
    cat >"$1/apt.conf" <<EOF
Dir::Etc::main "/dev/null";
Dir::Etc::parts "$1/parts";
Dir::Etc::sourcelist "$2";
Dir::Etc::sourceparts "$1/sources.d";
Dir::Etc::preferences "$1/preferences";
Dir::Etc::preferencesparts "$1/preferences.d";
Dir::Etc::trusted "$1/trusted.gpg";
Dir::Etc::trustedparts "$1/trusted.d";
Dir::State "$1/state";
Dir::State::status "$1/state/status";
Dir::Cache "$1/cache";
Acquire::Languages "none";
EOF
}

# Two throwaway keys: the publisher's, and a stranger's that the package does not know.
make_key() {
    local home="$tmp/keys/$1"
    mkdir -p -m 0700 "$home"
    GNUPGHOME="$home" gpg --batch --quiet --passphrase '' \
        --quick-gen-key "Dovrel test $1 <$1@example.invalid>" ed25519 sign never 2>/dev/null
    GNUPGHOME="$home" gpg --batch --export --armor >"$tmp/keys/$1.asc"
    GNUPGHOME="$home" gpg --batch --pinentry-mode loopback --passphrase '' \
        --export-secret-keys --armor >"$tmp/keys/$1-secret.asc"
}
make_key publisher
make_key stranger

# The package, built by cpack from the build tree as `make package` does, with the settings a
# publisher gives; a secret key is refused.
repo="$tmp/repo"
package() {
    cpack --config "$build/CPackConfig.cmake" -B "$1" -D "CPACK_DOVREL_APT_KEYRING=$2" \
        -D "CPACK_DOVREL_APT_REPOSITORY=file:$repo" >"$1.log" 2>&1
}
package "$tmp/refused" "$tmp/keys/publisher-secret.asc" && fail "a secret key was packed"
grep -q "holds a secret key" "$tmp/refused.log" || { cat "$tmp/refused.log" >&2; fail "refusal"; }
package "$tmp/out" "$tmp/keys/publisher.asc" || { cat "$tmp/out.log" >&2; fail "cpack failed"; }
deb="$tmp/out/dovrel_0.1.0_$arch.deb"
[[ -f "$deb" ]] || fail "no $deb"

# lintian: no errors and no warnings (what it only notes is left as it is).
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
    { cat "$tmp/lintian.log" >&2; fail "lintian"; }

# The maintainer scripts in a staged tree: configure writes the source from the template, and
# rewrites it while it is the package's own making; a source its administrator changed (turned
# off with any value apt reads as off, or changed otherwise) stays as it is, and is said so; a
# package without the key removes only a source of its own making; remove takes the package's
# own away.
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$tmp/control"
sources="$root/etc/apt/sources.list.d/dovrel.sources"
template="$root/usr/share/dovrel/dovrel.sources"
grep -qx "Signed-By: /usr/share/keyrings/dovrel-archive-keyring.pgp" "$template" ||
    fail "the template names no keyring: $(cat "$template")"
[[ -f "$root/usr/share/keyrings/dovrel-archive-keyring.pgp" ]] || fail "no keyring"
configure() { DPKG_ROOT="$root" "$tmp/control/postinst" configure "$@" 2>"$tmp/postinst.log"; }
configure ""
cmp -s "$template" "$sources" || fail "configure did not write the source"
[[ "$(stat -c %a "$sources")" == 644 ]] || fail "the source's mode: $(stat -c %a "$sources")"
# An untouched source follows the template of a newer version.
cp "$template" "$tmp/template.kept"
sed -i 's/^Suites: .*/Suites: newer/' "$template"
configure 0.1.0
cmp -s "$template" "$sources" || fail "an untouched source did not follow the template"
cp "$tmp/template.kept" "$template"
configure 0.1.0

# What apt itself makes of a source: the URIs it would fetch (none when it is off).
plain_apt="$tmp/plain-apt"
mkdir -p "$plain_apt"/{parts,sources.d,preferences.d,trusted.d,cache,state/lists/partial}
: >"$plain_apt/state/status"
apt_conf "$plain_apt" /dev/null
apt_reads_off() {
    cp "$1" "$plain_apt/sources.d/dovrel.sources"
    ! APT_CONFIG="$plain_apt/apt.conf" apt-get update --print-uris 2>/dev/null | grep -q "'"
}
own="$tmp/own.sources"
cp "$sources" "$own"
# Each value with what apt reads it as; a comment after the value is not apt's off.
for value in "no:off" "No:off" "FALSE:off" "off:off" "Disable:off" "without:off" "0:off" \
    "no   :off" "no # turned off:on" "maybe:on"; do
    text=${value%:*} reads=${value##*:}
    { echo "Enabled: $text"; cat "$own"; } >"$sources"
    cp "$sources" "$tmp/changed.sources"
    if apt_reads_off "$sources"; then apt=off; else apt=on; fi
    [[ "$apt" == "$reads" ]] || fail "apt reads \"Enabled: $text\" as $apt, not $reads"
    configure 0.1.0
    cmp -s "$sources" "$tmp/changed.sources" || fail "configure overwrote \"Enabled: $text\""
    want=$([[ "$reads" == off ]] && echo "turned off" || echo "changed")
    grep -q "left as it is: its administrator $want it" "$tmp/postinst.log" ||
        fail "\"Enabled: $text\": $(cat "$tmp/postinst.log")"
done
# Another URI of the administrator's own is theirs too.
sed 's|^URIs: .*|URIs: https://mirror.example.invalid/dovrel|' "$own" >"$sources"
cp "$sources" "$tmp/changed.sources"
configure 0.1.0
cmp -s "$sources" "$tmp/changed.sources" || fail "configure overwrote the administrator's URI"
DPKG_ROOT="$root" "$tmp/control/postrm" remove 2>/dev/null
cmp -s "$sources" "$tmp/changed.sources" || fail "remove took the administrator's source"
# Back to the package's own: an upgrade keeps it, remove takes it.
cp "$own" "$sources"
configure 0.1.0
DPKG_ROOT="$root" "$tmp/control/postrm" upgrade 0.1.1
[[ -f "$sources" ]] || fail "an upgrade removed the source"
DPKG_ROOT="$root" "$tmp/control/postrm" remove
[[ ! -e "$sources" ]] || fail "remove left the source without its key"
# A package without the key: it removes its own source, and leaves one it did not make.
configure ""
mv "$template" "$tmp/template.keyed"
configure 0.1.0
[[ ! -e "$sources" ]] || fail "a package without the key left its own source"
sed 's|^Signed-By: .*|Signed-By: /etc/apt/keyrings/mirror.pgp|' "$tmp/changed.sources" >"$sources"
cp "$sources" "$tmp/mirror.sources"
configure 0.1.0
cmp -s "$sources" "$tmp/mirror.sources" || fail "a package without the key removed another source"
grep -q "not the package's own making" "$tmp/postinst.log" || fail "$(cat "$tmp/postinst.log")"
mv "$tmp/template.keyed" "$template"
rm -f "$sources"
DPKG_ROOT="$root" "$tmp/control/postrm" purge
[[ ! -e "$root/var/lib/dovrel" ]] || fail "purge left the copy of the source"

# Version 0.1.1 beside 0.1.0: the same package repacked with the newer version.
mkdir -p "$tmp/debs"
cp "$deb" "$tmp/debs/"
dpkg-deb -R "$deb" "$tmp/repack"
sed -i 's/^Version: 0\.1\.0$/Version: 0.1.1/' "$tmp/repack/DEBIAN/control"
dpkg-deb --root-owner-group -b "$tmp/repack" "$tmp/debs/dovrel_0.1.1_$arch.deb" >/dev/null

publish() { # <signing key>
    DOVREL_REPO_SIGNING_KEY_FILE="$1" "$source/scripts/make-repo.sh" "$tmp/debs" "$repo" \
        >"$tmp/make-repo.log" 2>&1 || { cat "$tmp/make-repo.log" >&2; fail "make-repo failed"; }
}
publish "$tmp/keys/publisher-secret.asc"
for file in dists/stable/InRelease dists/stable/Release dists/stable/Release.gpg \
    "dists/stable/main/binary-$arch/Packages" "pool/main/d/dovrel/dovrel_0.1.1_$arch.deb"; do
    [[ -f "$repo/$file" ]] || fail "the repository has no $file"
done

# A repository is made whole or not at all: a symbolic link among the packages (or anything but
# a regular file) is refused by its name before anything changes, and the last repository stays
# as it was, so the next run replaces it.
snapshot() { (cd "$repo" && find . -type f -exec sha256sum {} + | sort); }
before=$(snapshot)
ln -s /etc/passwd "$tmp/debs/evil.deb"
mkfifo "$tmp/debs/fifo.deb"
for bad in evil.deb fifo.deb; do
    other=$([[ "$bad" == evil.deb ]] && echo fifo.deb || echo evil.deb)
    mv "$tmp/debs/$other" "$tmp/$other"
    if DOVREL_REPO_SIGNING_KEY_FILE="$tmp/keys/publisher-secret.asc" \
        "$source/scripts/make-repo.sh" "$tmp/debs" "$repo" >"$tmp/make-repo.log" 2>&1; then
        fail "a repository was made with $bad among the packages"
    fi
    grep -q "$tmp/debs/$bad is not a regular file" "$tmp/make-repo.log" ||
        { cat "$tmp/make-repo.log" >&2; fail "$bad: not refused by its name"; }
    [[ "$(snapshot)" == "$before" ]] || fail "a refused run changed the repository ($bad)"
    mv "$tmp/$other" "$tmp/debs/$other"
done
rm -f "$tmp/debs/evil.deb" "$tmp/debs/fifo.deb"
[[ -z "$(find "$(dirname "$repo")" -maxdepth 1 -name '.repo.*')" ]] ||
    fail "a refused run left a folder behind"
publish "$tmp/keys/publisher-secret.asc"
[[ "$(snapshot | wc -l)" == "$(echo "$before" | wc -l)" ]] || fail "the next run made another repository"

# apt with a configuration of its own: the package's source (its keyring in the staged tree),
# and empty folders and state for everything else. Its downloads run as the user running the
# test (root's apt would hand them to its _apt user, who cannot read the test's folders).
apt="$tmp/apt"
mkdir -p "$apt"/{parts,sources.d,preferences.d,trusted.d,cache/archives/partial,download}
sed "s|^Signed-By: |Signed-By: $root|" "$template" >"$apt/dovrel.sources"
apt_conf "$apt" "$apt/dovrel.sources"
echo "APT::Sandbox::User \"$(id -un)\";" >>"$apt/apt.conf"
export APT_CONFIG="$apt/apt.conf"
update() { # a fresh update; its output in $tmp/update.log
    rm -rf "$apt/state"
    mkdir -p "$apt/state/lists/partial"
    : >"$apt/state/status"
    apt-get update >"$tmp/update.log" 2>&1
}
candidate() { apt-cache policy dovrel | sed -n 's/^  Candidate: //p'; }

update || { cat "$tmp/update.log" >&2; fail "apt-get update failed"; }
grep -q "^[WE]:" "$tmp/update.log" && { cat "$tmp/update.log" >&2; fail "apt-get update warned"; }
[[ "$(candidate)" == 0.1.1 ]] || fail "candidate: $(candidate)"
(cd "$apt/download" && apt-get download dovrel >"$tmp/download.log" 2>&1) ||
    { cat "$tmp/download.log" >&2; fail "apt-get download failed"; }
cmp -s "$apt/download/dovrel_0.1.1_$arch.deb" "$repo/pool/main/d/dovrel/dovrel_0.1.1_$arch.deb" ||
    fail "the download is not the published package"
rm -f "$apt/download"/*

# Refused: <what> <the words apt gives>. After each, nothing of the repository is a candidate.
refused() {
    if update; then cat "$tmp/update.log" >&2; fail "$1 was accepted"; fi
    grep -q "$2" "$tmp/update.log" || { cat "$tmp/update.log" >&2; fail "$1: not \"$2\""; }
    [[ -z "$(candidate)" ]] || fail "$1: a candidate is left: $(candidate)"
    publish "$tmp/keys/publisher-secret.asc"
}
index="$repo/dists/stable/main/binary-$arch/Packages"
sed -i 's/^Description: .*/Description: something else/' "$index"
gzip -9 -n -c "$index" >"$index.gz"
refused "an altered index" "Hash Sum mismatch"
sed -i 's/^Label: Dovrel$/Label: Dovrel2/' "$repo/dists/stable/InRelease"
refused "an altered InRelease" "BADSIG"
publish "$tmp/keys/stranger-secret.asc"
refused "a stranger's signature" "NO_PUBKEY"

# A key's rotation: a package whose keyring holds the old and the new key takes the repository
# signed by the new one.
for key in publisher stranger; do
    GNUPGHOME="$tmp/keys/$key" gpg --batch --dearmor <"$tmp/keys/$key.asc"
done >"$tmp/keys/both.pgp"
cp "$apt/dovrel.sources" "$apt/dovrel.sources.kept"
sed -i "s|^Signed-By: .*|Signed-By: $tmp/keys/both.pgp|" "$apt/dovrel.sources"
publish "$tmp/keys/stranger-secret.asc"
update || { cat "$tmp/update.log" >&2; fail "a keyring of two keys refused the new one"; }
[[ "$(candidate)" == 0.1.1 ]] || fail "candidate after the rotation: $(candidate)"
mv "$apt/dovrel.sources.kept" "$apt/dovrel.sources"
publish "$tmp/keys/publisher-secret.asc"

# An altered package: the index is right, the file in the pool is not.
update || { cat "$tmp/update.log" >&2; fail "apt-get update failed"; }
printf 'x' | dd of="$repo/pool/main/d/dovrel/dovrel_0.1.1_$arch.deb" bs=1 seek=4096 conv=notrunc \
    status=none
if (cd "$apt/download" && apt-get download dovrel >"$tmp/download.log" 2>&1); then
    fail "an altered package was downloaded"
fi
grep -q "Hash Sum mismatch" "$tmp/download.log" || { cat "$tmp/download.log" >&2; fail "download"; }
[[ ! -e "$apt/download/dovrel_0.1.1_$arch.deb" ]] || fail "the altered package was kept"
echo "apt-repository: ok"
