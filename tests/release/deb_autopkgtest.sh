#!/usr/bin/env bash
# deb_autopkgtest.sh SUITE PACKAGE SOURCE_PACKAGE [WITHOUT_PIDFD]: runs the Debian package's
# autopkgtests (debian/tests) as Debian's CI runs them: autopkgtest, through its unshare server
# (autopkgtest-virt-unshare), in a fresh root of SUITE (bookworm or trixie) unpacked from a tarball
# that holds what the tests depend on already (scripts/make-root.sh's "autopkgtest" profile, made
# once): apt installs the package there, and whatever it depends on that the tests do not
# (installing it into a root that holds nothing of it is deb_install_test.sh's to show). The
# tarball holds no index of the archive (mmdebstrap leaves none), which autopkgtest fetches first
# (-U); apt downloads a package or two then, which no cache of its archives would save. Needs
# root.
#
# The root is of the package's architecture. Another one than this machine's (arm64) runs through
# qemu-user, where the autopkgtests that run emulated (scripts/common.sh) run: its root already
# holds what the package and those tests depend on and has no archive to download from (see
# below), and the real-window test's checks, cross-built here in a build root of SUITE
# (scripts/make-root.sh's "checks" profile), are carried in, so that the tests there depend on
# nothing that builds them (the compilers, cmake); they count in a real window in turn with the
# other counts on this machine (the lock of scripts/common.sh, bound into the root). There
# autopkgtest runs under WITHOUT_PIDFD (built here), whose filter every process it starts
# inherits: Debian 12's qemu-user cannot start a process the way Qt asks.
#
# autopkgtest unpacks the root into TMPDIR, and killed, leaves it there: TMPDIR is a tmpfs of the
# script's own, in namespaces of its own (scripts/debian-root.sh), so that nothing of a run
# outlives it, however it ends.
set -euo pipefail
. "$(dirname "$0")/../../scripts/debian-root.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2") source=$(realpath "$3") without_pidfd=${4:-}
. "$here/scripts/common.sh"
tmpfs_tmpdir
profile=autopkgtest held=() options=() server=() run=()
arch=$(dpkg-deb -f "$package" Architecture)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  [ -n "$without_pidfd" ] || { echo "an emulated root needs WITHOUT_PIDFD"; exit 2; }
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
  # scheduling group of its own, which the lowest priority of what runs beside does not reach. The
  # root sees their folder, and in it the lock, bound (in this namespace alone) onto a file there.
  touch "$counting_lock" "$checks/counting.lock"
  mount --bind "$counting_lock" "$checks/counting.lock"
  printf '#!/bin/sh\nexec flock %q setsid --wait %q "$@"\n' "$checks/counting.lock" \
    "$checks/tests/realwindow/real_window_test" >"$checks/real_window_test_in_turn"
  chmod +x "$checks/real_window_test_in_turn"
  options+=(--env="ZIRBOLAT_REAL_WINDOW_TEST=$checks/real_window_test_in_turn")
  server+=(--bind "$checks" "$checks")
  # With them, the tests depend on nothing that builds them (scripts/common.sh).
  emulated_tests_control >"$checks/tests-control"
  options+=(--override-control="$checks/tests-control")
  # Emulated, apt takes minutes over what the package depends on, and most of a minute to read
  # the archive's index each time it starts: that root holds what the package depends on already,
  # and apt there has no archive to read or download from (what it would need from one fails the
  # test).
  profile+=":$arch" held=("$package")
  options+=(--setup-commands='rm -f /etc/apt/sources.list /etc/apt/sources.list.d/*')
  server+=(--arch "$arch")
  run=("$without_pidfd")
fi
tarball=$("$here/scripts/make-root.sh" "$suite" "$profile" "${held[@]}" | tail -1)
# Its results, each test's line, close what it says (quiet, it names no test that failed).
status=0
"${run[@]}" autopkgtest --quiet --summary-file="$TMPDIR/summary" \
  --copy="$here/tests/release/apt-indexes.conf:/etc/apt/apt.conf.d/99indexes" "${options[@]}" -U \
  "$package" "$source" -- unshare --release "$suite" --tarball "$tarball" "${server[@]}" || status=$?
cat "$TMPDIR/summary" 2>/dev/null || true
exit "$status"
