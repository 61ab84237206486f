#!/usr/bin/env bash
# Builds a signed apt repository from the Debian packages in a folder, in the usual layout:
#   pool/main/<d>/<name>/*.deb
#   dists/stable/{Release,InRelease,Release.gpg}
#   dists/stable/main/binary-<arch>/{Packages,Packages.gz}
#   dovrel-archive-keyring.pgp (the public key, for whoever sets the source up by hand)
# The repository is made anew from the folder: keep every published package there. It is made
# whole or not at all: every package is checked before anything changes (a symbolic link or
# anything but a regular file is refused by its name), and the new repository is built in a
# folder beside the old one and renamed into place, so a failed run leaves the last one as it was.
#
# The signing key is the publisher's, never the project's: an OpenPGP secret key, armored or
# binary, in the file DOVREL_REPO_SIGNING_KEY_FILE or as the text of DOVREL_REPO_SIGNING_KEY (a
# CI secret, say). Its passphrase, if it has one, is DOVREL_REPO_SIGNING_PASSPHRASE. The key is
# read into a gpg home of this run's own, which is deleted at the end.
#
# usage: make-repo.sh <packages-folder> <repository-folder>
set -euo pipefail
fail() { echo "make-repo: $*" >&2; exit 1; }

(($# == 2)) || fail "usage: make-repo.sh <packages-folder> <repository-folder>"
packages=$1
repo=$(realpath -m -- "$2") # the script changes folders before the repository is put in place
[[ -d "$packages" ]] || fail "no folder $packages"
command -v apt-ftparchive >/dev/null || fail "apt-ftparchive is missing (Debian's apt-utils)"
command -v gpg >/dev/null || fail "gpg is missing (Debian's gnupg)"

work=$(mktemp -d /tmp/dovrel-repo.XXXXXX)
export GNUPGHOME="$work/gnupg"
mkdir -m 0700 "$GNUPGHOME"
cleanup() {
    gpgconf --kill all 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [[ -n "${DOVREL_REPO_SIGNING_KEY_FILE:-}" ]]; then
    [[ -f "$DOVREL_REPO_SIGNING_KEY_FILE" ]] || fail "no key file $DOVREL_REPO_SIGNING_KEY_FILE"
    gpg --batch --quiet --import "$DOVREL_REPO_SIGNING_KEY_FILE" 2>"$work/import.log" ||
        { cat "$work/import.log" >&2; fail "the signing key could not be read"; }
elif [[ -n "${DOVREL_REPO_SIGNING_KEY:-}" ]]; then
    gpg --batch --quiet --import 2>"$work/import.log" <<<"$DOVREL_REPO_SIGNING_KEY" ||
        { cat "$work/import.log" >&2; fail "the signing key could not be read"; }
else
    fail "no signing key: set DOVREL_REPO_SIGNING_KEY_FILE or DOVREL_REPO_SIGNING_KEY"
fi
mapfile -t secret < <(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" {print $10}')
((${#secret[@]} > 0)) || fail "the signing key holds no secret key"
fingerprint=${secret[0]}

shopt -s nullglob
debs=("$packages"/*.deb)
((${#debs[@]} > 0)) || fail "no .deb in $packages"

# Only a repository this script made (or an empty folder) is replaced.
if [[ -e "$repo" || -L "$repo" ]]; then
    [[ -d "$repo" && ! -L "$repo" ]] || fail "$repo is not a folder"
    if [[ -n "$(ls -A "$repo")" && ! -f "$repo/dists/stable/Release" ]]; then
        fail "$repo holds something else than a repository: refusing to replace it"
    fi
fi

# Every package is checked before the repository is touched.
names=() versions=() architectures_of=()
for deb in "${debs[@]}"; do
    [[ -f "$deb" && ! -L "$deb" ]] || fail "$deb is not a regular file: refusing it"
    name=$(dpkg-deb --field "$deb" Package) || fail "$deb: not a Debian package"
    version=$(dpkg-deb --field "$deb" Version)
    architecture=$(dpkg-deb --field "$deb" Architecture)
    [[ "$name" =~ ^[a-z0-9][a-z0-9.+-]+$ ]] || fail "$deb: not a package name: $name"
    [[ "$version" =~ ^([0-9]+:)?[0-9][A-Za-z0-9.+~-]*$ ]] || fail "$deb: not a version: $version"
    [[ "$architecture" =~ ^[a-z0-9-]+$ ]] || fail "$deb: not an architecture: $architecture"
    names+=("$name") versions+=("$version") architectures_of+=("$architecture")
done

# The new repository, beside where it goes (a rename within one file system).
mkdir -p "$(dirname "$repo")"
building=$(mktemp -d "$(dirname "$repo")/.$(basename "$repo").new.XXXXXX")
trap 'rm -rf "$building"; cleanup' EXIT
architectures=()
for i in "${!debs[@]}"; do
    name=${names[$i]} version=${versions[$i]} architecture=${architectures_of[$i]}
    pool="$building/pool/main/${name:0:1}/$name"
    mkdir -p "$pool"
    cp "${debs[$i]}" "$pool/${name}_${version#*:}_$architecture.deb"
    [[ "$architecture" == all ]] || architectures+=("$architecture")
done
mapfile -t architectures < <(printf '%s\n' "${architectures[@]}" | sort -u)
((${#architectures[@]} > 0)) || fail "only architecture-independent packages: name an architecture"

cd "$building"
for architecture in "${architectures[@]}"; do
    index="dists/stable/main/binary-$architecture"
    mkdir -p "$index"
    apt-ftparchive --arch "$architecture" packages pool/main >"$index/Packages"
    gzip -9 -n -k "$index/Packages"
done
apt-ftparchive \
    -o APT::FTPArchive::Release::Origin=Dovrel \
    -o APT::FTPArchive::Release::Label=Dovrel \
    -o APT::FTPArchive::Release::Suite=stable \
    -o APT::FTPArchive::Release::Codename=stable \
    -o APT::FTPArchive::Release::Components=main \
    -o "APT::FTPArchive::Release::Architectures=${architectures[*]}" \
    release dists/stable >"$work/Release"
mv "$work/Release" dists/stable/Release

sign=(gpg --batch --yes --local-user "$fingerprint" --digest-algo SHA512)
if [[ -n "${DOVREL_REPO_SIGNING_PASSPHRASE:-}" ]]; then
    # Through a descriptor, never on a command line that others can read.
    sign+=(--pinentry-mode loopback --passphrase-fd 3)
fi
"${sign[@]}" --clearsign --output dists/stable/InRelease dists/stable/Release \
    3<<<"${DOVREL_REPO_SIGNING_PASSPHRASE:-}"
"${sign[@]}" --armor --detach-sign --output dists/stable/Release.gpg dists/stable/Release \
    3<<<"${DOVREL_REPO_SIGNING_PASSPHRASE:-}"
gpg --batch --export "$fingerprint" >dovrel-archive-keyring.pgp
chmod 0755 "$building"

# Into place: the old repository moves aside, the new one takes its name, the old one goes.
cd /
if [[ -d "$repo" ]]; then
    old=$(mktemp -d "$(dirname "$repo")/.$(basename "$repo").old.XXXXXX")
    mv "$repo" "$old/repo"
    mv "$building" "$repo" || { mv "$old/repo" "$repo"; fail "the new repository could not be put in place"; }
    rm -rf "$old"
else
    mv "$building" "$repo"
fi
echo "make-repo: $repo signed by $fingerprint (${#debs[@]} packages)"
