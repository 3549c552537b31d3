#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat for Linux, its Debian package, and the Windows release
# (cross-building Qt for Windows first when its cache is missing: about 20 minutes, once), and runs
# every test: the headless ones on Qt's offscreen platform, the real-window ones in a private X
# server and in a headless Wayland compositor (no display needed; what a screen reader reads among
# them), against the Debian package installed into bare Debian 12 and 13 roots and against the
# Windows zip and setup under Wine, the static and packaging checks (lintian of both releases, the
# Windows archive and executable among them); then builds and tests again with the other Debian
# release (Debian 13 on Debian 12, and the other way round) in a Debian root made for it once:
# the headless, X11 real-window, screen-reader, static and packaging checks; and last the headless
# ones under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The other Debian release, to build and test with, and bare roots of both to install the package
# into: made once, while Qt for Windows builds.
other=$(. /etc/os-release && { [ "$VERSION_CODENAME" = bookworm ] && echo trixie || echo bookworm; })
roots_log=$(mktemp)
trap 'rm -f "$roots_log"' EXIT
(./scripts/make-root.sh "$other" linux && ./scripts/make-root.sh bookworm \
    && ./scripts/make-root.sh trixie) >"$roots_log" 2>&1 &
roots=$!
./scripts/build-windows.sh >/dev/null
./scripts/build-deb.sh >/dev/null
# What the two builds made, by name (NAME=PATH lines), is what the tests check.
mapfile -t artifacts < <(cat build-windows/artifacts.txt build-deb/artifacts.txt)
./scripts/build.sh -DZIRBOLAT_WERROR=ON "${artifacts[@]/#/-D}"
wait "$roots" || { cat "$roots_log"; exit 1; }
ctest --test-dir build --output-on-failure

./scripts/in-root.sh "$other" linux bash -c 'build=build-$0
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRBOLAT_WERROR=ON >/dev/null
    cmake --build "$build"
    ctest --test-dir "$build" --output-on-failure' "$other"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIRBOLAT_SANITIZE=ON \
    -DZIRBOLAT_WERROR=ON >/dev/null
cmake --build build-sanitize --target counter_run_test main_window_test closing_test error_box_test \
    digit_reading_test counter_watch_test
ctest --test-dir build-sanitize -L headless --output-on-failure
