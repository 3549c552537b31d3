#!/usr/bin/env bash
# Installs what is missing, cross-builds Qt for Windows (once, into a cache outside the work
# tree), then zirbolat.exe, the portable zip build-windows/zirbolat-<version>-win64.zip and the
# setup build-windows/zirbolat-<version>-win64.msi. Their paths are in build-windows/artifacts.txt
# (NAME=PATH lines), which it prints. On another Debian release than the one the release is built
# with, it runs itself in a root of that one. Needs root when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
if [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" != "$windows_suite" ]; then
    exec ./scripts/in-root.sh "$windows_suite" windows ./scripts/build-windows.sh
fi
./scripts/install-deps.sh windows
qt=$(./scripts/build-qt-windows.sh | tail -1)
# The one time the build writes (Qt's resource compiler writes the resources' times).
SOURCE_DATE_EPOCH=$(./scripts/changelog.sh epoch)
export SOURCE_DATE_EPOCH
toolchain="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
# CMake reads the toolchain only when a build folder is first configured: a folder made against
# another Qt build starts over.
if [ -f build-windows/CMakeCache.txt ] \
    && ! grep -qx "CMAKE_TOOLCHAIN_FILE:[A-Z]*=$toolchain" build-windows/CMakeCache.txt; then
    rm -rf build-windows
fi
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build build-windows
cmake --build build-windows --target windows_release >/dev/null
cat build-windows/artifacts.txt
