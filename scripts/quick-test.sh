#!/usr/bin/env bash
# The quick loop for whoever changes the code, in a few minutes: installs what is missing, builds
# into build/ and runs the headless tests and the real-window tests on X11 (no display needed).
# Not the test command (scripts/test.sh), which CI runs: no packages, roots, Wayland or Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh linux
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRBOLAT_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -L 'headless|realwindow' -LE 'wayland|windows' "$@"
