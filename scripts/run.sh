#!/usr/bin/env bash
# Installs what building and running need, builds Zirbolat and starts it. Without a display it
# shows a demo run in a virtual one instead and saves pictures of it. Builds the program (and the
# demo) only: the tests, benchmarks and Windows build have commands of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cmake --build build --target zirbolat zirbolat_demo
    echo "No display found: running Zirbolat in a virtual display (Xvfb) and saving pictures."
    exec ./build/tools/demo/zirbolat_demo ./build/src/zirbolat demo
fi
cmake --build build --target zirbolat
exec ./build/src/zirbolat "$@"
