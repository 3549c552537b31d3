#!/usr/bin/env bash
# deb_reproducible_test.sh SOURCE_PACKAGE: the source package alone, unpacked with dpkg-source -x
# into a folder that is no git work tree, rebuilds the same bytes with scripts/build-deb.sh: the
# source package and every release's binary package, built in another folder, at another time, in
# another build path, with another time zone and locale, and with another umask where the script
# works itself (sbuild builds with its own, 022). SOURCE_PACKAGE is the .dsc of the first build,
# with its tarball and binary packages beside it. When they differ, diffoscope says where. The
# unpacked source is also the tracked files, where this tree is a git work tree. Needs root.
# (The builds and the report are Debian's tools, sbuild and diffoscope; this script gives them
# the other folder, time, path, zone, locale and umask, and compares.)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
first=$(cd "$(dirname "$1")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# The source package unpacks, its checksums verified.
dpkg-source -x "$1" "$work/unpacked" >/dev/null 2>&1 || { echo "dpkg-source -x failed"; exit 1; }
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The tracked files, but for the version control files that dpkg-source leaves out, and the
  # list of them that the source carries.
  diff <(git -C "$here" ls-files | grep -vx .gitignore | sort) \
    <(cd "$work/unpacked" && find . -type f ! -name .source-files | sed 's|^\./||' | sort) \
    && echo "dpkg-source -x gives the tracked files" \
    || { echo "dpkg-source -x gives other files than the tracked ones"; status=1; }
fi
(cd "$work/unpacked" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C \
  ZIRBOLAT_DEB_BUILD_PATH=/srv/another/build/path ./scripts/build-deb.sh "$work/second" >/dev/null)
"$here/tests/release/same_bytes.sh" "$work/second" "$first"/*.dsc "$first"/*.tar.* "$first"/*.deb || status=1
exit $status
