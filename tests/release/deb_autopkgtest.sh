#!/usr/bin/env bash
# deb_autopkgtest.sh SUITE PACKAGE SOURCE_PACKAGE: runs the Debian package's autopkgtests
# (debian/tests) as Debian's CI runs them, against the package installed into a fresh root of SUITE
# (bookworm or trixie) that holds apt and autopkgtest alone: apt brings each test's dependencies.
# apt's downloaded archives are kept in a cache outside the work tree between runs, shared with
# deb_install_test.sh. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2") source=$(realpath "$3")
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
. "$here/scripts/common.sh"
archives="$zirbolat_cache/apt-archives-$suite"
mkdir -p "$archives/partial"
exec "$here/scripts/in-root.sh" "$suite" autopkgtest bash -c '
  echo "Dir::Cache::Archives \"$2/\";" >/etc/apt/apt.conf.d/50archives
  apt-get update -qq && autopkgtest --quiet "$0" "$1" -- null' "$package" "$source" "$archives"
