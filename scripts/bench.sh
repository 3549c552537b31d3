#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat, and measures it against the toolkit's floor in a
# private X server (no display needed). Prints one table; takes about two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
./build/bench/zirbolat_bench
