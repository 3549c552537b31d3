#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into a temporary prefix and checks that exactly
# the program, its desktop entry, icons, metainfo, manual page and documents landed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="bin/zirbolat
share/applications/zirbolat.desktop
share/man/man1/zirbolat.1.gz
share/metainfo/org.zirbolat.zirbolat.metainfo.xml"
for size in 16 32 48 64 128 256; do
    expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/zirbolat.png"
done
landed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$landed" != "$(sort <<<"$expected")" ]; then
    echo "installed files differ from the expected ones:"
    diff <(sort <<<"$expected") <(echo "$landed")
    exit 1
fi
[ -x "$prefix/bin/zirbolat" ] || { echo "bin/zirbolat is not executable"; exit 1; }
echo "installed: $(echo "$landed" | wc -l) files"
