#!/usr/bin/env bash
# source_build_test.sh: the source as users receive it (scripts/source-tarball.sh) configures
# with its defaults and builds the program where none of Debian's packaging tools are: in a fresh
# Debian 12 root with CMake, Ninja, g++ and Qt's development files (scripts/install-deps.sh
# source) and without dpkg-dev, which the test makes sure of, as on a system that is not Debian.
# The manual page configured there names the version and date that dpkg-parsechangelog reads
# here. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
. "$here/scripts/common.sh"
suite=${debian_suites[0]}
"$here/scripts/make-root.sh" "$suite" source >/dev/null </dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/scripts/source-tarball.sh" "$work/source.tar"
# The archive goes in on standard input: the root sees nothing of this machine's but the work
# tree and the cache.
heading=$("$here/scripts/in-root.sh" "$suite" source bash -c 'set -e
  if dpkg-query -W -f="\${db:Status-Status}\n" dpkg-dev 2>/dev/null | grep -qx installed \
      || command -v dpkg-parsechangelog >/dev/null; then
    echo "FAIL: the root has dpkg-dev: it shows nothing of a system without it" >&2
    exit 1
  fi
  mkdir /tmp/source
  tar -xf - -C /tmp/source --strip-components=1
  cmake -S /tmp/source -B /tmp/build -G Ninja >/tmp/configure.log 2>&1 \
    || { echo "FAIL: configuring failed without dpkg-dev:" >&2; cat /tmp/configure.log >&2; exit 1; }
  cmake --build /tmp/build --target zirbolat >/tmp/build.log 2>&1 \
    || { echo "FAIL: building failed without dpkg-dev:" >&2; cat /tmp/build.log >&2; exit 1; }
  [ -x /tmp/build/src/zirbolat ] || { echo "FAIL: no program built" >&2; exit 1; }
  grep "^\.TH " /tmp/build/resources/zirbolat.1' <"$work/source.tar")
date=$("$here/scripts/changelog.sh" date) version=$("$here/scripts/changelog.sh" version)
if [[ "$heading" != *" $date "* || "$heading" != *" $version\""* ]]; then
  echo "FAIL: the manual page configured without dpkg-dev names no $version of $date: $heading"
  exit 1
fi
echo "configured and built in a $suite root without dpkg-dev: $heading"
