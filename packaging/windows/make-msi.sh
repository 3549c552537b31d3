#!/usr/bin/env bash
# make-msi.sh RELEASE_FOLDER VERSION OUTPUT MANUFACTURER EPOCH: packs the Windows release folder
# (what `cmake --install` puts there) into the setup OUTPUT with wixl, as version VERSION made by
# MANUFACTURER. The same folder gives the same bytes: the product code follows from the version
# (so that each version is a major upgrade of the ones before), the package code from the files
# packed, and the setup's times are EPOCH (the release's SOURCE_DATE_EPOCH).
set -euo pipefail
release=$(realpath "$1") version=$2 output=$(realpath -m "$3") manufacturer=$4 epoch=$5
here=$(cd "$(dirname "$0")" && pwd)
# Zirbolat's setups share this upgrade code, from which the other codes are derived (name-based
# UUIDs, version 5).
upgrade_code=ecd5adb2-15c1-4ac8-8011-cc6d3eb5f950
derived() {
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$upgrade_code" "$1"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes source paths relative to where it runs.
cd "$work"
ln -s "$release" release
cp "$here/../../resources/zirbolat.ico" .
files=$(cd release && find . -type f | LC_ALL=C sort)
contents=$(cd release && xargs -d '\n' sha256sum <<<"$files" | sha256sum | cut -c1-64)
"$here/release-files-wxs.py" release >files.wxs
package_code=$(derived "package $contents")
wixl -a x64 -D Win64=yes -D SourceDir=release -D Version="$version" -D IconFile=zirbolat.ico \
  -D Manufacturer="$manufacturer" -D UpgradeCode="$upgrade_code" \
  -D ProductCode="$(derived "product $version")" -D PackageCode="$package_code" \
  "$here/zirbolat.wxs" files.wxs -o "$output"
# wixl writes a package code and times of its own into the summary information.
"$here/msi-summary.py" "$output" "$package_code" "$epoch"
