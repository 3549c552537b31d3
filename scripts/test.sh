#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat and runs every test: the headless ones on Qt's
# offscreen platform, the real-window ones in a private X server (no display needed), the static
# checks, and the headless ones again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir build --output-on-failure

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZIRBOLAT_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)" --target counter_run_test main_window_test closing_test
ctest --test-dir build-sanitize -L headless --output-on-failure
