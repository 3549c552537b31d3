#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat and runs every test: the headless ones on Qt's
# offscreen platform and the real-window ones in a private X server (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir build --output-on-failure
