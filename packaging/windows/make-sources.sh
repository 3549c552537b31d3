#!/usr/bin/env bash
# make-sources.sh OUTPUT QT_PREFIX VERSION: the archive of sources of release VERSION, OUTPUT (a
# tar archive named like the release, ending in -sources.tar), for everyone who receives the
# release's binaries:
#   qt6-base/        Debian's source package of the Qt libraries exactly as built (.dsc and its
#                    tarballs: dpkg-source -x unpacks and checks it), and BUILD.txt, which gives
#                    its version, the configure options and the patches the build applied
#   zirbolat-<version>.tar  the program's own source, which holds the scripts that built both
#                    (scripts/build-qt-windows.sh, scripts/build-windows.sh), the toolchain file
#                    and those patches
# QT_PREFIX is the Qt that scripts/build-qt-windows.sh built, which keeps its source package. The
# same sources give the same bytes: entries sorted, owned by root, all with the release's time.
set -euo pipefail
output=$(realpath -m "$1") qt=$(realpath "$2") version=$3
here=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$qt/source/.complete" ] || { echo "$qt holds no source package" >&2; exit 1; }
epoch=$("$here/scripts/changelog.sh" epoch)
top=$(basename "$output" .tar)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/$top/qt6-base"
cp "$qt"/source/*.dsc "$qt"/source/*.tar.* "$work/$top/qt6-base/"
cp "$qt/SOURCE.txt" "$work/$top/qt6-base/BUILD.txt"
"$here/scripts/source-tarball.sh" "$work/$top/zirbolat-$version.tar"
cat >"$work/$top/README.txt" <<END
The source of Zirbolat $version for Windows and of the Qt libraries it ships with.

qt6-base/ holds Debian's source package of Qt as built: unpack it with
"dpkg-source -x qt6-base_*.dsc", which also checks it. BUILD.txt there gives the
configure options and the patches the build applied.

zirbolat-$version.tar holds the program's source, with the scripts that build
Qt (scripts/build-qt-windows.sh) and the release (scripts/build-windows.sh) on
Debian; its README.md says how.
END
tar --create --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --mode='u+rwX,go+rX,go-w' --format=gnu -f "$output" -C "$work" "$top"
