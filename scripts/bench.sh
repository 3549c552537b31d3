#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat, and measures it against the toolkit's floor in a
# private X server (no display needed); prints one table. Rows may be chosen by name: startup,
# run, textout, idle, cpu, windows (see bench/zirbolat_bench.cpp). With a Windows build at
# hand (scripts/build-windows.sh), the windows rows measure the Windows release against the floor
# deployed the same way, under the Wine of the Debian release that builds it: where this machine
# runs another release, in a root of that one, as a table of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
rows=("$@")
archive=$(sed -n 's/^ZIRBOLAT_WINDOWS_ARCHIVE=//p' build-windows/artifacts.txt 2>/dev/null || true)
if [ -n "${ZIRBOLAT_BENCH_BUILD:-}" ]; then
    # In a root, with the packages of its profile: only the build folder is its own.
    build=$ZIRBOLAT_BENCH_BUILD
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target zirbolat_bench >/dev/null
else
    build=build
    if [ -f "$archive" ] && [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" != "$windows_suite" ]; then
        if [ ${#rows[@]} -eq 0 ] || [[ " ${rows[*]} " == *" windows "* ]]; then
            ./scripts/in-root.sh "$windows_suite" windows \
                env ZIRBOLAT_BENCH_BUILD="build-$windows_suite" ./scripts/bench.sh windows
        fi
        [ ${#rows[@]} -eq 0 ] && rows=(startup run textout idle cpu)
        mapfile -t rows < <(printf '%s\n' "${rows[@]}" | grep -vx windows || true)
        [ ${#rows[@]} -gt 0 ] || exit 0
        archive=""
    fi
    ./scripts/build.sh >/dev/null
fi
if [ -f "$archive" ] && [ -f build-windows/minimal_label.exe ]; then
    export ZIRBOLAT_WINDOWS_ARCHIVE="$archive" ZIRBOLAT_WINDOWS_FLOOR="$PWD/build-windows/minimal_label.exe"
fi
"./$build/bench/zirbolat_bench" "${rows[@]}"
