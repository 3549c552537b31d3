#!/usr/bin/env bash
# Installs what is missing, builds the program alone into build-deb/ with the distribution's
# compiler flags (dpkg-buildflags, as Debian's own packages are built) and packs the Debian package
# there. Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
# CMake takes CXXFLAGS and LDFLAGS from the environment; the preprocessor's flags go with CXXFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# A fresh folder: CMake takes the flags from the environment only when it first configures one.
rm -rf build-deb
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
# Every compiler and linker call goes to the build log, where blhc checks their flags; it reads
# the architecture from the line that dpkg-buildpackage would write.
log=build-deb/build.log
echo "dpkg-buildpackage: info: host architecture $(dpkg --print-architecture)" >"$log"
cmake --build build-deb -- -v | sed 's/^\[[0-9]*\/[0-9]*\] //' >>"$log"
(cd build-deb && cpack -G DEB >/dev/null)
sed -n 's/^ZIRBOLAT_DEB=//p' build-deb/artifacts.txt
