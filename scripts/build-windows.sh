#!/usr/bin/env bash
# Installs what is missing, cross-builds Qt for Windows (once, into a cache outside the work
# tree), then zirbolat.exe and the release archive build-windows/zirbolat-<version>-win64.zip.
# Prints the archive's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
qt=$(./scripts/build-qt-windows.sh | tail -1)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" >/dev/null
cmake --build build-windows
(cd build-windows && cpack -G ZIP >/dev/null)
ls "$PWD"/build-windows/zirbolat-*-win64.zip
