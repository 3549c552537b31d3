#!/usr/bin/env bash
# Installs what is missing, builds Zirbolat for Linux and its Debian source and binary packages
# (in a clean Debian 12 root), and runs every test: the headless ones on Qt's offscreen platform,
# the real-window ones in a private X server and in a headless Wayland compositor (no display
# needed; what a screen reader reads and says among them), the package's autopkgtests in fresh
# Debian 12 and 13 roots and a second build of it that must give the same bytes, the static and
# packaging checks (lintian of both releases among them); then builds and tests again with the
# other Debian release (Debian 13 on Debian 12, and the other way round) in a Debian root made for
# it once: the
# headless, X11 real-window, screen-reader, static and packaging checks. The Windows release is
# built (cross-building Qt for Windows first when its cache is missing: about 45 minutes on two cores, once)
# and tested under Wine in a root of the release that builds it: the real-window checks against
# its zip and its setup, what UI Automation reads of it, the archive and the executable. Last the
# headless tests under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Where the time went: each stage's wall time, printed when the command ends, however it ends.
stages=()
stage() { # NAME COMMAND...: runs COMMAND as the stage NAME
  local name=$1 started=$SECONDS status=0
  shift
  "$@" || status=$?
  stages+=("$(printf '%-52s %4d:%02d%s' "$name" $(((SECONDS - started) / 60)) \
    $(((SECONDS - started) % 60)) "$([ $status -eq 0 ] || echo "  failed ($status)")")")
  return $status
}
# The background job that makes the Debian roots; ended with everything it started when the
# command ends first.
roots="" roots_log=$(mktemp)
finish() {
  local status=$?
  [ -z "$roots" ] || kill -- -"$roots" 2>/dev/null || true
  rm -f "$roots_log"
  # What a run under sudo made in the work tree goes back to whoever called sudo.
  if [ -n "${SUDO_UID:-}" ]; then
    chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" build build-* .source-files 2>/dev/null || true
  fi
  echo "Stages (wall time, minutes:seconds):"
  printf '    %s\n' "${stages[@]}"
  printf '    %-52s %4d:%02d\n' "the test command" $((SECONDS / 60)) $((SECONDS % 60))
  exit $status
}
trap finish EXIT
stage "installing what is missing" ./scripts/install-deps.sh
. scripts/common.sh
# The other Debian release, to build and test with, and bare roots of both to install the package
# into: made while Qt for Windows builds.
this=$(. /etc/os-release && echo "$VERSION_CODENAME")
other=${debian_suites[0]}
[ "$this" != "$other" ] || other=${debian_suites[1]}
other_profile=linux
[ "$other" != "$windows_suite" ] || other_profile=windows
make_roots() {
  ./scripts/make-root.sh "$other" "$other_profile"
  for suite in "${debian_suites[@]}"; do
    ./scripts/make-root.sh "$suite" build
    ./scripts/make-root.sh "$suite"
    ./scripts/make-root.sh "$suite" autopkgtest
  done
}
export -f make_roots
export other other_profile
setsid bash -c 'set -euo pipefail; . scripts/common.sh; make_roots' >"$roots_log" 2>&1 &
roots=$!
wait_for_roots() {
  local status=0
  wait "$roots" || status=$?
  roots=""
  [ $status -eq 0 ] || { cat "$roots_log"; echo "making the Debian roots failed" >&2; }
  return $status
}
stage "the Windows release (Qt for Windows when missing)" ./scripts/build-windows.sh >/dev/null
mapfile -t windows_artifacts < <(cat build-windows/artifacts.txt)
stage "the Debian packages" ./scripts/build-deb.sh >/dev/null
mapfile -t deb_artifacts < <(cat build-deb/artifacts.txt)
stage "building on $this" ./scripts/build.sh -DZIRBOLAT_WERROR=ON "${deb_artifacts[@]/#/-D}"
stage "the other Debian roots" wait_for_roots
# What the tests of a build could not show on their platform, each with its reason: CTest
# prints only the output of failing tests.
report_gaps() { # BUILD
    echo "Skipped or expected to fail in $1:"
    grep -hE '^(SKIP|XFAIL) ' "$1/Testing/Temporary/LastTest.log" | sed 's/^/    /' || echo "    nothing"
}
./scripts/required-tests.sh all build
stage "the tests on $this" ctest --test-dir build --output-on-failure
report_gaps build

# In a root: builds into build-<suite> with that release's compiler and Qt, and runs the tests
# named by the ctest options given (all of them without any), against the Debian package (its
# lintian) and, in a root of the release that builds it, against the Windows release.
# REQUIRED names the tests that must be there (scripts/required-tests.sh).
test_in_root() { # SUITE PROFILE REQUIRED [CTEST OPTION...]
    local suite=$1 profile=$2 required=$3 artifacts=("${deb_artifacts[@]/#/-D}")
    shift 3
    [ "$suite" != "$windows_suite" ] || artifacts+=("${windows_artifacts[@]/#/-D}")
    ./scripts/in-root.sh "$suite" "$profile" bash -c 'set -e
        build=build-$0 required=$1 options=()
        shift
        while [ "$1" != -- ]; do options+=("$1"); shift; done
        shift
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRBOLAT_WERROR=ON \
            "${options[@]}" >/dev/null
        cmake --build "$build"
        ./scripts/required-tests.sh "$required" "$build"
        ctest --test-dir "$build" --output-on-failure "$@"' "$suite" "$required" "${artifacts[@]}" \
        -- "$@"
}
stage "building and testing on $other" test_in_root "$other" "$other_profile" "$other_profile"
report_gaps "build-$other"
if [ "$other" != "$windows_suite" ]; then
    stage "testing the Windows release on $windows_suite" \
        test_in_root "$windows_suite" windows windows-release -L windows
    report_gaps "build-$windows_suite"
fi

sanitized() {
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIRBOLAT_SANITIZE=ON \
        -DZIRBOLAT_WERROR=ON >/dev/null
    cmake --build build-sanitize --target counter_run_test main_window_test closing_test \
        error_box_test digit_reading_test counter_watch_test
    ctest --test-dir build-sanitize -L headless --output-on-failure
}
stage "the headless tests under the sanitizers" sanitized
report_gaps build-sanitize
