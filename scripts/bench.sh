#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat, and measures it against the toolkit's floor in a
# private X server (no display needed); with a Windows build at hand (scripts/build-windows.sh),
# also the Windows release against the floor deployed the same way, under Wine. Prints one table.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
archive=$(sed -n 's/^ZIRBOLAT_WINDOWS_ARCHIVE=//p' build-windows/artifacts.txt 2>/dev/null || true)
if [ -f "$archive" ] && [ -f build-windows/minimal_label.exe ]; then
    export ZIRBOLAT_WINDOWS_ARCHIVE="$archive" ZIRBOLAT_WINDOWS_FLOOR="$PWD/build-windows/minimal_label.exe"
fi
./build/bench/zirbolat_bench "$@"
