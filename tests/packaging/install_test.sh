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
# A theme icon in each size drawn.
sizes=$(ls "$(dirname "$0")"/../../resources/icons/zirbolat-*.png | sed 's/.*-\([0-9]*\)\.png$/\1/')
[ -n "$sizes" ] || { echo "no icons in resources/icons"; exit 1; }
for size in $sizes; do
    expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/zirbolat.png"
done
landed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$landed" != "$(sort <<<"$expected")" ]; then
    echo "installed files differ from the expected ones:"
    diff <(sort <<<"$expected") <(echo "$landed")
    exit 1
fi
[ -x "$prefix/bin/zirbolat" ] || { echo "bin/zirbolat is not executable"; exit 1; }
# Each icon is a PNG of the size its folder names (width and height from its header).
for size in $sizes; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/zirbolat.png"
    header=$(od -An -tu1 -N24 "$icon" | tr -s ' \n' ' ')
    read -r -a bytes <<<"$header"
    width=$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))
    height=$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))
    if [ "${bytes[*]:1:3}" != "80 78 71" ] || [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
        echo "${size}x${size}/apps/zirbolat.png is not a ${size}x${size} PNG (${width}x${height})"
        exit 1
    fi
done
echo "installed: $(echo "$landed" | wc -l) files"
