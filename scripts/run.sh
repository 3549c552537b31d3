#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat and starts it. Without a display it shows a demo run
# in a virtual one instead and saves pictures of it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running Zirbolat in a virtual display (Xvfb) and saving pictures."
    exec ./build/tools/demo/zirbolat_demo ./build/src/zirbolat demo
fi
exec ./build/src/zirbolat "$@"
