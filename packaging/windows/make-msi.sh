#!/usr/bin/env bash
# make-msi.sh RELEASE_FOLDER VERSION OUTPUT: packs the Windows release folder (what
# `cmake --install` puts there) into the setup OUTPUT with wixl, as version VERSION.
set -euo pipefail
release=$(realpath "$1") version=$2 output=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes source paths relative to where it runs.
cd "$work"
ln -s "$release" release
cp "$here/../../resources/zirbolat.ico" .
find release/ -type f | LC_ALL=C sort \
  | wixl-heat -p release/ --var var.SourceDir --component-group Files --directory-ref INSTALLDIR \
      --win64 >files.wxs
wixl -a x64 -D Win64=yes -D SourceDir=release -D Version="$version" -D IconFile=zirbolat.ico \
  "$here/zirbolat.wxs" files.wxs -o "$output"
