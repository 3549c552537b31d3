#!/usr/bin/env bash
# required-tests.sh SET BUILD: fails, naming them, when the CTest build folder BUILD lacks a test
# that a machine set up by scripts/install-deps.sh must run. A tool that is missing leaves its
# test out of the build quietly; here that is an error. The sets:
#
#     all      this machine's own build (install-deps.sh all), with the Debian package given
#     linux    a root of the other Debian release (install-deps.sh linux)
#     windows  a root of the release that builds the Windows release
#     windows-release  the same, with the Windows release given: its tests
set -euo pipefail
. "$(dirname "$0")/common.sh"
set_name=$1 build=$2
headless="counter_run_test main_window_test closing_test error_box_test counter_watch_test
  digit_reading_test"
linux="$headless resources_test install_test desktop_entry_test metainfo_test release_facts_test
  clang_tidy real_window_test stress_test display_test accessibility_test screen_reader_test
  deb_lintian_test deb_hardening_test ${cross_architectures[*]/#/deb_hardening_test_}"
windows_release="windows_executable_test real_window_test_wine real_window_test_wine_installed
  ui_automation_test windows_setup_test windows_reproducible_test windows_notices_test
  windows_sources_test windows_signing_test windows_setup_test_signed"
case "$set_name" in
  all)
    # Each release's packages: this machine's architecture and the cross-built ones.
    builds=("${debian_suites[@]}")
    for arch in "${cross_architectures[@]}"; do builds+=("${debian_suites[@]/%/_$arch}"); done
    # The apt repository: each release, each upgrade from one release to the next, and the first
    # release emulated.
    upgrades=()
    for ((i = 1; i < ${#debian_suites[@]}; i++)); do
      upgrades+=("${debian_suites[i - 1]}_${debian_suites[i]}")
    done
    required="$linux real_window_test_wayland accessibility_test_wayland
      ${builds[*]/#/deb_autopkgtest_} ${builds[*]/#/deb_install_test_}
      deb_reproducible_test root_mounts_test source_build_test apt_repository_build_test
      ${debian_suites[*]/#/apt_repository_test_} ${upgrades[*]/#/apt_repository_test_}
      apt_repository_test_${debian_suites[0]}_${cross_architectures[0]}" ;;
  linux) required=$linux ;;
  windows) required="$linux resource_script_test" ;;
  windows-release) required=$windows_release ;;
  *) echo "usage: $0 all|linux|windows|windows-release BUILD" >&2; exit 2 ;;
esac
registered=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
missing=()
for test in $required; do
  grep -qx "$test" <<<"$registered" || missing+=("$test")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "$build lacks tests that must run here: ${missing[*]}" >&2
  echo "(CMake's feature summary in that build says what each needs)" >&2
  exit 1
fi
