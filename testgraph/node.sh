#!/usr/bin/env bash
# node.sh GRAPH_BUILD NAME WORK [ARG...]: does the work WORK of the test command's node NAME (see
# CMakeLists.txt beside it) from the top of the source tree, in namespaces of its own as root
# (scripts/common.sh), its TMPDIR a tmpfs there: a node that CTest ends at its time-out takes
# everything it started with it, and what it put in TMPDIR (the roots it unpacked or made). Its
# wall and processor time go to GRAPH_BUILD/times/NAME, and what the tests of a build it ran
# skipped or expected to fail to GRAPH_BUILD/gaps/NAME, which scripts/test.sh prints when the
# graph has run. CTest runs the nodes; what it does not do, and this wrapper does, is hold all of
# a node's processes and mounts in namespaces of its own, so that its end ends them.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  . "$(dirname "$0")/../scripts/common.sh"
  in_own_namespaces ZIRBOLAT_NODE_NAMESPACES "$0" "$@"
  # A tmpfs of the node's own, not the cache's tmp: there each script that unpacks roots mounts
  # one of its own, in its own namespaces (tests side by side in a node would share this one).
  # Its path is short enough for the sockets the real-window tests make in it; from about 48
  # characters on, they say that a socket's path would be too long.
  mkdir -p "$zirbolat_cache/node-tmp"
  mount -t tmpfs -o mode=1777 zirbolat-node "$zirbolat_cache/node-tmp"
  export TMPDIR=$zirbolat_cache/node-tmp
fi
graph=$(realpath "$1") name=$2 work=$3
shift 3
cd "$(dirname "$0")/.."
. scripts/common.sh
mkdir -p "$graph/times" "$graph/gaps"
rm -f "$graph/times/$name" "$graph/gaps/$name"
started=$SECONDS
spent() { # what the node took, written when it ends, passed or failed: wall and processor time (s)
  # (times in this shell: in a pipe it would print a subshell's)
  times >"$graph/times/$name"
  echo "$((SECONDS - started)) $(times_to_seconds <"$graph/times/$name")" >"$graph/times/$name"
}
trap spent EXIT
# What the tests of a build could not show on their platform, each with its reason: CTest prints
# only the output of failing tests.
report_gaps() { # BUILD
  {
    echo "Skipped or expected to fail in $1:"
    grep -hE '^(SKIP|XFAIL) ' "$1/Testing/Temporary/LastTest.log" | sed 's/^/    /' || echo "    nothing"
  } >>"$graph/gaps/$name"
}
artifacts() { # FILE...: the NAME=PATH lines of these artifacts.txt, as -D options of CMake
  cat "$@" | sed 's/^/-D/'
}
# In a root: builds into build-<suite> with that release's compiler and Qt (warnings as errors),
# against the Debian packages (their lintian) and, with windows-release, the Windows release,
# then runs COMMAND there.
in_root() { # SUITE PROFILE windows-release|- COMMAND...
  local suite=$1 profile=$2 options
  mapfile -t options < <(artifacts build-deb/artifacts.txt)
  [ "$3" != windows-release ] || mapfile -t -O ${#options[@]} options < <(artifacts build-windows/artifacts.txt)
  shift 3
  ./scripts/in-root.sh "$suite" "$profile" bash -c 'set -e
    . scripts/common.sh
    use_compiler_cache
    build=build-$0 options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRBOLAT_WERROR=ON \
      "${options[@]}" >/dev/null
    cmake --build "$build"
    "$@"' "$suite" "${options[@]}" -- "$@"
}
# The tests of a build in a root (all of them, or those the ctest options name). REQUIRED names
# the tests that must be there (scripts/required-tests.sh).
test_in_root() { # SUITE PROFILE REQUIRED [CTEST OPTION...]
  local suite=$1 profile=$2 required=$3
  shift 3
  in_root "$suite" "$profile" "$required" bash -c './scripts/required-tests.sh "$0" "$1"
    ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)" "${@:2}"' \
    "$required" "build-$suite" "$@"
}
# A build folder of its own that is only configured, against what artifacts.txt names, for one
# test that needs nothing built: TEST.
configured_test() { # BUILD TEST ARTIFACTS...
  local build=$1 test=$2 options
  shift 2
  mapfile -t options < <(artifacts "$@")
  cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
  ctest --test-dir "$build" -R "^$test\$" --no-tests=error --output-on-failure
}
deb_options() {
  mapfile -t deb_options < <(artifacts build-deb/artifacts.txt)
}
status=0
case "$work" in
  root) ./scripts/make-root.sh "$@" >/dev/null ;;
  build-root) ./scripts/build-root.sh "$@" >/dev/null ;;
  qt-windows)
    # Cross-built in the release's root where this machine runs another one, as build-windows.sh
    # builds.
    if [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = "$windows_suite" ]; then
      ./scripts/build-qt-windows.sh >/dev/null
    else
      ./scripts/in-root.sh "$windows_suite" windows ./scripts/build-qt-windows.sh >/dev/null
    fi ;;
  windows-release) ./scripts/build-windows.sh >/dev/null ;;
  windows-reproducible)
    # From a folder in the release's root that is only configured.
    mapfile -t options < <(artifacts build-windows/artifacts.txt)
    ./scripts/in-root.sh "$windows_suite" windows bash -c 'cmake -S . -B build-windows-reproducible \
        -G Ninja "$@" >/dev/null
      ctest --test-dir build-windows-reproducible -R "^windows_reproducible_test\$" --no-tests=error \
        --output-on-failure' bash "${options[@]}" ;;
  debs) ./scripts/build-deb.sh >/dev/null ;;
  deb-reproducible) configured_test build-reproducible deb_reproducible_test build-deb/artifacts.txt ;;
  build-this)
    deb_options
    use_compiler_cache
    ./scripts/build.sh -DZIRBOLAT_WERROR=ON "${deb_options[@]}"
    ./scripts/required-tests.sh all build ;;
  tests-this) # BUILD CTEST OPTION...: this machine's tests that the options name, from its build
    # or, for tests that need nothing built, from a folder of their own that is only configured
    build=$1
    shift
    if [ "$build" != build ]; then
      deb_options
      cmake -S . -B "$build" -G Ninja "${deb_options[@]}" >/dev/null
    fi
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
    report_gaps "$build" ;;
  build-other) # SUITE PROFILE: the build, and its clang-tidy, whose clean verdicts its test finds
    in_root "$1" "$2" - ctest --test-dir "build-$1" -R '^clang_tidy$' --parallel 1 ;;
  tests-other) # SUITE PROFILE
    test_in_root "$1" "$2" "$2" -LE windows || status=$?
    report_gaps "build-$1" ;;
  build-sanitizers)
    use_compiler_cache
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIRBOLAT_SANITIZE=ON \
      -DZIRBOLAT_WERROR=ON >/dev/null
    cmake --build build-sanitize --target counter_run_test main_window_test closing_test \
      error_box_test digit_reading_test counter_watch_test ;;
  tests-sanitizers)
    ctest --test-dir build-sanitize -L headless --output-on-failure --parallel "$(nproc)" \
      || status=$?
    report_gaps build-sanitize ;;
  tests-windows)
    test_in_root "$windows_suite" windows windows-release -L windows \
      -E '^windows_reproducible_test$' || status=$?
    report_gaps "build-$windows_suite" ;;
  tests-emulated) # BUILD [CTEST OPTION...]: the arm64 packages' tests that these options name,
    # from a build folder of their own (two such nodes run side by side)
    build=$1
    shift
    deb_options
    use_compiler_cache
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRBOLAT_WERROR=ON \
      "${deb_options[@]}" >/dev/null
    cmake --build "$build" --target without_pidfd
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -L emulated \
      --no-tests=error "$@" || status=$?
    report_gaps "$build" ;;
  *) echo "$0: no work named $work" >&2; exit 2 ;;
esac
exit "$status"
