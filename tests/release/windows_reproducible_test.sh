#!/usr/bin/env bash
# windows_reproducible_test.sh ZIP SETUP SOURCES: the archive of sources alone rebuilds the
# Windows release: its program source, unpacked into a folder that is no git work tree, at
# another path, at another time, with another umask and time zone, builds with the README's
# command (scripts/build-windows.sh, against the same cached Qt) the same zip, setup and archive
# of sources, byte for byte. When they differ, diffoscope says where.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
zip=$(realpath "$1") setup=$(realpath "$2") sources=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/archive" "$work/another/path"
tar -xf "$sources" -C "$work/archive"
program=$(find "$work/archive" -mindepth 2 -maxdepth 2 -name 'zirbolat-*.tar')
[ -n "$program" ] || { echo "no program source in $sources"; exit 1; }
tar -xf "$program" -C "$work/another/path"
tree=$(find "$work/another/path" -mindepth 1 -maxdepth 1 -type d)
! git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1 \
  || { echo "$tree is inside a git work tree"; exit 1; }
(cd "$tree" && umask 0002 && TZ=Pacific/Kiritimati ./scripts/build-windows.sh >/dev/null)
"$here/tests/release/same_bytes.sh" "$tree/build-windows" "$zip" "$setup" "$sources"
