#!/usr/bin/env bash
# deb_autopkgtest.sh SUITE PACKAGE SOURCE_PACKAGE: runs the Debian package's autopkgtests
# (debian/tests) as Debian's CI runs them, against the package installed into a fresh root of SUITE
# (bookworm or trixie) that holds apt, autopkgtest and what the tests depend on: apt installs the
# package there, and whatever it depends on that the tests do not (installing it into a root that
# holds nothing of it is deb_install_test.sh's to show). The root is of the package's
# architecture: another one than this machine's (arm64) runs through qemu-user, where only the
# test of its files runs, in a root that already holds what the package and that test depend on
# and has no archive to download from (see below). apt's downloaded archives are kept in a cache
# outside the work tree between runs, shared with deb_install_test.sh. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2") source=$(realpath "$3")
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
. "$here/scripts/common.sh"
archives="$zirbolat_cache/apt-archives-$suite"
profile=autopkgtest tests=() root_options=() sources=archive
arch=$(dpkg-deb -f "$package" Architecture)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  profile+=":$arch"
  # Under Debian 12's qemu-user (7.2) Qt 6 cannot start a process ("fork failure: Invalid
  # argument": the emulator refuses the clone flag CLONE_PIDFD that Qt's launcher asks for), so
  # the real-window test's harness cannot start its X server there. deb_install_test.sh shows the
  # installed program of ARCH in a real window instead, driven from this machine.
  tests=(--test-name=installed-files)
  # Emulated, apt takes minutes over what the package depends on, and most of a minute to read
  # the archive's index each time it starts: that root holds what the package depends on already,
  # and apt there has no archive to read or download from (what it would need from one fails the
  # test), so the root keeps its own archives, free of other tests' apt.
  root_options=(--depends-of "$package")
  archives="" sources=none
fi
[ -z "$archives" ] || mkdir -p "$archives/partial"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$here/scripts/in-root.sh" "${root_options[@]}" "$suite" "$profile" bash -c '
  [ -z "$2" ] || echo "Dir::Cache::Archives \"$2/\";" >/etc/apt/apt.conf.d/50archives
  cp tests/release/apt-indexes.conf /etc/apt/apt.conf.d/99indexes
  [ "$3" = archive ] || rm -f /etc/apt/sources.list /etc/apt/sources.list.d/*
  apt-get update -qq && autopkgtest --quiet "${@:4}" "$0" "$1" -- null' "$package" "$source" \
  "$archives" "$sources" "${tests[@]}" | tee "$log" || status=$?
# autopkgtest ends with status 8 when the tests that ran were superficial only, as the test of the
# files is: run alone, its pass is a pass.
if [ ${#tests[@]} -gt 0 ] && [ $status -eq 8 ] && grep -Eq '^installed-files +PASS' "$log"; then
  status=0
fi
exit $status
