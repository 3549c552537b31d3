#!/usr/bin/env bash
# Installs what is missing, cross-builds Qt for Windows (once, into a cache outside the work
# tree), then zirbolat.exe, the portable zip build-windows/zirbolat-<version>-win64.zip and the
# setup build-windows/zirbolat-<version>-win64.msi. Prints the setup's path and, on its last line,
# the zip's.
set -euo pipefail
cd "$(dirname "$0")/.."
qt=$(./scripts/build-qt-windows.sh | tail -1)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" >/dev/null
cmake --build build-windows
cmake --build build-windows --target windows_release >/dev/null
ls "$PWD"/build-windows/zirbolat-*-win64.msi "$PWD"/build-windows/zirbolat-*-win64.zip
