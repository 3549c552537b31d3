#!/usr/bin/env bash
# Redraws the icon from its one source (tools/make_icon/make_icon.cpp) into resources/: PNGs of
# every size and the Windows icon file. Commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
./build/tools/make_icon/make_icon resources
ls -l resources/zirbolat.ico resources/icons/
