#!/usr/bin/env bash
# changelog.sh FACT [CHANGELOG]: a fact of the release, from debian/changelog's top entry (or
# CHANGELOG's) as dpkg-parsechangelog reads it. Every script takes them from here; CMake reads
# them itself (cmake/DebianChangelog.cmake), the same, as tests/packaging/release_facts_test.sh
# checks:
#
#     name     the source package's name
#     version  the release's version, without the ~debNNuN that a build for one Debian release
#              appends in an entry of its own
#     epoch    the entry's date in seconds since 1970: SOURCE_DATE_EPOCH, every time a build writes
#     date     the same date as YYYY-MM-DD
#     trailer  the entry's closing line, " -- MAINTAINER  DATE", which a binary-only entry of a
#              build for one Debian release repeats
#
# Fails, saying why, when the changelog cannot be read.
set -euo pipefail
changelog=${2:-"$(cd "$(dirname "$0")/.." && pwd)/debian/changelog"}
case "${1:-}" in
  name) field=Source ;;
  version) field=Version ;;
  epoch | date) field=Timestamp ;;
  trailer) field=Maintainer ;;
  *) echo "usage: $0 name|version|epoch|date|trailer [CHANGELOG]" >&2; exit 2 ;;
esac
value=$(dpkg-parsechangelog -l "$changelog" -S "$field") \
  || { echo "$changelog: dpkg-parsechangelog could not read it" >&2; exit 1; }
[ -n "$value" ] || { echo "$changelog: its top entry has no $field" >&2; exit 1; }
case "$1" in
  version) value=${value%~deb*u*} ;;
  date) value=$(date -u -d "@$value" +%F) ;;
  trailer) value=" -- $value  $(dpkg-parsechangelog -l "$changelog" -S Date)" ;;
esac
echo "$value"
