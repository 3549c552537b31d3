#!/usr/bin/env bash
# Prints the release's moment in seconds since 1970: the date of debian/changelog's top entry, as
# dpkg-buildpackage sets SOURCE_DATE_EPOCH from it. Every time that a build writes is this one.
set -euo pipefail
changelog="$(dirname "$0")/../debian/changelog"
date -u -d "$(sed -n 's/^ -- .*>  //p' "$changelog" | head -1)" +%s
