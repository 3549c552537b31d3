#!/usr/bin/env bash
# Installs what is missing, builds the program alone (Release, nothing optional) into build-deb/
# and packs the Debian package there. Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build build-deb
(cd build-deb && cpack -G DEB >/dev/null)
ls "$PWD"/build-deb/zirbolat_*_amd64.deb
