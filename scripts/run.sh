#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec ./build/src/zirbolat "$@"
