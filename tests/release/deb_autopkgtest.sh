#!/usr/bin/env bash
# deb_autopkgtest.sh SUITE PACKAGE SOURCE_PACKAGE [WITHOUT_PIDFD]: runs the Debian package's
# autopkgtests (debian/tests) as Debian's CI runs them, against the package installed into a fresh
# root of SUITE (bookworm or trixie) that holds apt, autopkgtest and what the tests depend on: apt
# installs the package there, and whatever it depends on that the tests do not (installing it into
# a root that holds nothing of it is deb_install_test.sh's to show). apt's downloaded archives are
# kept in a cache outside the work tree between runs, shared with deb_install_test.sh. Needs root.
#
# The root is of the package's architecture. Another one than this machine's (arm64) runs through
# qemu-user, where the autopkgtests that run emulated (scripts/common.sh) run: its root already
# holds what the package and those tests depend on and has no archive to download from (see
# below), and the real-window test's checks, cross-built here in a build root of SUITE
# (scripts/make-root.sh's "checks" profile), are carried in, so that the tests there depend on
# nothing that builds them (the compilers, cmake); they count in a real window in turn with the
# other counts on this machine (the lock of scripts/common.sh). There every process runs under
# WITHOUT_PIDFD (built here): Debian 12's qemu-user cannot start a process the way Qt asks.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2") source=$(realpath "$3") without_pidfd=${4:-}
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
. "$here/scripts/common.sh"
archives="$zirbolat_cache/apt-archives-$suite"
profile=autopkgtest options=() root_options=() sources=archive run=()
arch=$(dpkg-deb -f "$package" Architecture)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  [ -n "$without_pidfd" ] || { echo "an emulated root needs WITHOUT_PIDFD"; exit 2; }
  profile+=":$arch"
  options=("${emulated_autopkgtests[@]/#/--test-name=}")
  # The real-window checks, cross-built from this tree against SUITE's Qt, through the compiler
  # cache: where emulated, compiling them would take longer than the checks.
  checks=$PWD/real-window-checks-$suite-$arch
  "$here/scripts/in-root.sh" "$suite" "checks:$arch" bash -c '. scripts/common.sh
    use_compiler_cache
    gnu=$(dpkg-architecture -a "$1" -q DEB_HOST_GNU_TYPE 2>/dev/null)
    cmake -S . -B "$0" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRBOLAT_TESTS_ONLY=ON \
      -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$(dpkg-architecture -a "$1" \
        -q DEB_HOST_GNU_CPU 2>/dev/null)" \
      -DCMAKE_CXX_COMPILER="$gnu-g++" >/dev/null
    cmake --build "$0" --target real_window_test >/dev/null' "$checks" "$arch"
  # They count in a real window one at a time on this machine, in a session of their own: a
  # scheduling group of its own, which the lowest priority of what runs beside does not reach.
  printf '#!/bin/sh\nexec flock %q setsid --wait %q "$@"\n' "$counting_lock" \
    "$checks/tests/realwindow/real_window_test" >"$checks/real_window_test_in_turn"
  chmod +x "$checks/real_window_test_in_turn"
  options+=(--env="ZIRBOLAT_REAL_WINDOW_TEST=$checks/real_window_test_in_turn")
  # With them, the tests depend on nothing that builds them (scripts/common.sh).
  emulated_tests_control >"$checks/tests-control"
  options+=(--override-control="$checks/tests-control")
  run=("$without_pidfd")
  # Emulated, apt takes minutes over what the package depends on, and most of a minute to read
  # the archive's index each time it starts: that root holds what the package depends on already
  # (it is made on the root that installing the package left, which holds most of what it needs:
  # deb_install_test.sh runs first), and apt there has no archive to read or download from (what
  # it would need from one fails the test), so the root keeps its own archives, free of other
  # tests' apt.
  installed=$(installed_root "$suite" "$arch")
  [ -e "$installed" ] || { echo "no root that $package was installed into:" \
    "tests/release/deb_install_test.sh $suite $package makes it"; exit 1; }
  root_options=(--depends-of "$package" --on "$(realpath "$installed")")
  archives="" sources=none
fi
[ -z "$archives" ] || hold_apt_archives "$archives"
exec "${run[@]}" "$here/scripts/in-root.sh" "${root_options[@]}" "$suite" "$profile" bash -c '
  [ -z "$2" ] || echo "Dir::Cache::Archives \"$2/\";" >/etc/apt/apt.conf.d/50archives
  cp tests/release/apt-indexes.conf /etc/apt/apt.conf.d/99indexes
  [ "$3" = archive ] || rm -f /etc/apt/sources.list /etc/apt/sources.list.d/*
  apt-get update -qq && autopkgtest --quiet "${@:4}" "$0" "$1" -- null' "$package" "$source" \
  "$archives" "$sources" "${options[@]}"
