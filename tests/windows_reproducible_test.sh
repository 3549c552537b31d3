#!/usr/bin/env bash
# windows_reproducible_test.sh ZIP SETUP SOURCES: a second build of the Windows release from the
# same sources, in another folder, at another time, with another umask and time zone, against
# the same Qt, gives the same zip, setup and archive of sources, byte for byte. When they differ,
# diffoscope says where.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
zip=$(realpath "$1") setup=$(realpath "$2") sources=$(realpath "$3")
qt=$("$here/scripts/build-qt-windows.sh" --prefix)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/elsewhere"
# The sources without what builds and tests made beside them (with Git's record of which files
# are the sources).
tar -C "$here" --exclude='./build*' --exclude=./demo -cf - . \
  | tar -xf - -C "$work/elsewhere"
(
  umask 0002
  export TZ=Pacific/Kiritimati SOURCE_DATE_EPOCH
  SOURCE_DATE_EPOCH=$("$here/scripts/source-date-epoch.sh")
  cmake -S "$work/elsewhere" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" >/dev/null
  cmake --build "$work/build" >/dev/null
  cmake --build "$work/build" --target windows_release >/dev/null
)
"$here/tests/same_bytes.sh" "$work/build" "$zip" "$setup" "$sources"
