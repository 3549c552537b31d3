#!/usr/bin/env bash
# deb_reproducible_test.sh SOURCE_PACKAGE: the Debian source and binary packages are the same bytes
# when built again from the same tracked files in another folder, at another time, in another
# build path, with another umask, time zone and locale. SOURCE_PACKAGE is the .dsc of the first
# build, with its tarball and binary packages beside it. When they differ, diffoscope says where.
# Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
first=$(cd "$(dirname "$1")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same tracked files in another folder, as a fresh clone would hold them.
mkdir "$work/elsewhere"
(cd "$here" && git ls-files -z | tar --null --files-from=- -cf -) | tar -xf - -C "$work/elsewhere"
(cd "$work/elsewhere" && git init -q && git add -A)
(cd "$work/elsewhere" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C \
  ZIRBOLAT_DEB_BUILD_PATH=/srv/another/build/path ./scripts/build-deb.sh "$work/second" >/dev/null)
status=0
"$here/tests/same_bytes.sh" "$work/second" "$first"/*.dsc "$first"/*.tar.* "$first"/*.deb || status=1
# The source package unpacks, its checksums verified, into the tracked files (but for the
# version control files that dpkg-source leaves out).
dpkg-source -x "$1" "$work/checked" >/dev/null 2>&1 || { echo "dpkg-source -x failed"; status=1; }
diff -rq "$work/elsewhere" "$work/checked" --exclude=.git --exclude=.gitignore \
  && echo "dpkg-source -x gives the tracked files" \
  || { echo "dpkg-source -x gives other files than the tracked ones"; status=1; }
exit $status
