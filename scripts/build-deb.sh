#!/usr/bin/env bash
# build-deb.sh [OUTPUT]: makes the Debian source package (.dsc and tarball) of this work tree's
# tracked files and builds the binary package from it, both with dpkg-buildpackage, in a fresh
# Debian 12 root that holds only build-essential and the package's Build-Depends (made once by
# scripts/make-root.sh), as Debian's build daemons do: nothing of this machine reaches the build,
# so one package built here serves Debian 12 and 13 alike, whichever release this machine runs.
# Everything goes to OUTPUT (build-deb/ by default) with the build log; their paths are in
# OUTPUT/artifacts.txt (NAME=PATH lines). Prints the binary package's path on its last line.
#
# The same tracked files give the same bytes: the times in the source are the changelog's date
# (SOURCE_DATE_EPOCH), its entries sorted and owned by root. ZIRBOLAT_DEB_BUILD_PATH (/build by
# default) is where the root builds; the reproducibility test builds elsewhere. Needs root.
set -euo pipefail
. "$(dirname "$0")/debian-root.sh"
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-build-deb}")
build_path=${ZIRBOLAT_DEB_BUILD_PATH:-/build}
./scripts/install-deps.sh roots
tarball=$(./scripts/make-root.sh bookworm build | tail -1)

name=$(sed -n '1s/ .*//p' debian/changelog)
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' debian/changelog)
rm -rf "$output"
mkdir -p "$output"

open_root "$tarball"
./scripts/source-tarball.sh "$root/tmp/source.tar"
chroot "$root" env -i HOME=/root PATH=/usr/bin:/bin:/usr/sbin:/sbin LANG="${LANG:-C.UTF-8}" \
  ${LC_ALL:+LC_ALL="$LC_ALL"} ${TZ:+TZ="$TZ"} bash -c '
    set -e
    umask "$1"
    mkdir -p "$2" && cd "$2"
    tar --extract --same-permissions -f /tmp/source.tar
    # The folders that tar made take the umask: the source tarball must not.
    chmod -R u+rwX,go+rX,go-w "$3"
    cd "$3"
    dpkg-buildpackage -us -uc >"$2/build.log" 2>&1 || { tail -40 "$2/build.log"; exit 1; }' \
  bash "$(umask)" "$build_path" "$name-$version"
cp "$root$build_path"/*.dsc "$root$build_path"/*.tar.* "$root$build_path"/*.deb \
  "$root$build_path"/*.changes "$root$build_path"/*.buildinfo "$root$build_path"/build.log "$output/"
cp "$root$build_path"/*.ddeb "$output/" 2>/dev/null || true

architecture=$(sed -n 's/^Architecture: //p' "$output"/*.buildinfo | tr ' ' '\n' | grep -v '^source$' | head -1)
deb="$output/${name}_${version}_$architecture.deb"
[ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
cat >"$output/artifacts.txt" <<END
ZIRBOLAT_DEB=$deb
ZIRBOLAT_DEB_SOURCE=$output/${name}_$version.dsc
ZIRBOLAT_DEB_CHANGES=$output/${name}_${version}_$architecture.changes
ZIRBOLAT_DEB_BUILD_LOG=$output/build.log
END
echo "$deb"
