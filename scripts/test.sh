#!/usr/bin/env bash
# Installs what is missing and runs every test. Beside the first stages, it makes the Debian roots
# it needs and builds the Windows release (cross-building Qt for Windows first when its cache is
# missing: about 15 minutes of two cores, once), then builds it again from its archive of
# sources, which must give the same bytes. It builds the Debian source package and the
# binary packages of each release (amd64, and arm64 cross-built) in clean roots, builds Zirbolat
# here and runs this machine's tests: the headless ones on Qt's offscreen platform, the
# real-window ones in a private X server and in a headless Wayland compositor (no display needed;
# what a screen reader reads and says among them), each amd64 package's autopkgtests and
# installation in fresh roots of its release, their apt repository served to such roots, the
# static and packaging checks. Beside those, at
# the lowest priority, it builds the packages a second time, which must give the same bytes;
# builds in a root of the other Debian release (Debian 13 on Debian 12, and the other way round)
# with that release's compiler and clang-tidy; builds the headless tests under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (run after the other release's stage); and tests
# the arm64 packages in arm64 roots that run through qemu-user: installed and purged, and their
# autopkgtests, the installed program counting in a real window among them (in turn with the
# stages that count). Then,
# in the other release's root, what its Qt and lintian may change: the headless, X11 real-window,
# screen-reader, static and packaging checks. Last the Windows release under Wine, in a root of
# the release that builds it: the real-window checks against its zip and its setup, what UI
# Automation reads of it, the archive and the executable. It ends with a table of where its time
# went, in wall and processor time (see the README for the times measured).
set -euo pipefail
# As root, in namespaces of its own (scripts/common.sh): killed, it takes with it the jobs beside
# the stages, each in a session of its own, which a kill of its process group or of itself missed.
if [ "$(id -u)" -eq 0 ]; then
  . "$(dirname "$0")/common.sh"
  in_own_namespaces ZIRBOLAT_TEST_NAMESPACES "$0" "$@"
fi
cd "$(dirname "$0")/.."
# Where the time went: each stage's wall time, and the processor time of everything it ran (what
# the processes it started spent, as they ended; two cores give two seconds a second), printed
# when the command ends, passed or failed.
stages=()
times_to_seconds() { # reads what the builtin times prints: a shell's and its children's user and
  # system time; prints their sum
  awk '{ split($1, u, "m"); split($2, s, "m"); t += u[1] * 60 + u[2] + s[1] * 60 + s[2] }
    END { printf "%d\n", t }'
}
timed() { # FILE COMMAND...: runs COMMAND; then writes its wall and processor time (s) to FILE
  bash -c 'started=$SECONDS status=0
    "${@:2}" || status=$?
    wall=$((SECONDS - started))
    times >"$1"
    cpu=$(times_to_seconds <"$1")
    echo "$wall $cpu" >"$1"
    exit $status' bash "$@"
}
export -f times_to_seconds timed
row() { # NAME FILE STATUS: a row of the table, with the times that FILE holds
  local wall=0 cpu=0
  read -r wall cpu <"$2" 2>/dev/null || true
  stages+=("$(printf '%-64s %4d:%02d %6d:%02d%s' "$1" $((wall / 60)) $((wall % 60)) $((cpu / 60)) \
    $((cpu % 60)) "$([ "$3" -eq 0 ] || echo "  failed ($3)")")")
  rm -f "$2"
}
stage() { # NAME COMMAND...: runs COMMAND as the stage NAME
  local name=$1 status=0 times
  times=$(mktemp)
  timed "$times" "${@:2}" || status=$?
  row "$name" "$times" $status
  return $status
}
# Jobs beside the stages, each in a session of its own with its output in a log: a job's own times
# are a row of the table when it is waited for, and a job still running when the command ends is
# ended with everything it started.
declare -A job_pid job_log
beside() { # NAME COMMAND...: starts COMMAND as the job NAME
  local name=$1
  shift
  job_log[$name]=$(mktemp)
  setsid bash -c 'timed "$0.time" "$@"' "${job_log[$name]}" "$@" >"${job_log[$name]}" 2>&1 &
  job_pid[$name]=$!
}
finished() { # NAME: waits for the job NAME; shows its log when it failed
  local name=$1 status=0
  # What the stages wait for no longer gives way to the other jobs.
  { echo 0 >"/proc/${job_pid[$name]}/autogroup"; } 2>/dev/null || true
  wait "${job_pid[$name]}" || status=$?
  unset "job_pid[$name]"
  row "$name (beside the stages)" "${job_log[$name]}.time" $status
  [ $status -eq 0 ] || { cat "${job_log[$name]}"; echo "$name failed" >&2; }
  return $status
}
finish() {
  local status=$? name total
  for name in "${!job_pid[@]}"; do kill -- -"${job_pid[$name]}" 2>/dev/null || true; done
  for name in "${!job_log[@]}"; do rm -f "${job_log[$name]}" "${job_log[$name]}.time"; done
  # What a run under sudo made in the work tree goes back to whoever called sudo.
  if [ -n "${SUDO_UID:-}" ]; then
    chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" build build-* .source-files 2>/dev/null || true
  fi
  total=$(mktemp)
  times >"$total"
  echo "$SECONDS $(times_to_seconds <"$total")" >"$total"
  row "the test command" "$total" 0
  echo "Stages (minutes:seconds of wall time, and of processor time):"
  printf '    %s\n' "${stages[@]}"
  exit $status
}
trap finish EXIT
stage "installing what is missing" ./scripts/install-deps.sh
. scripts/common.sh
beneath() { # NICE COMMAND...: runs COMMAND, a job beside the stages, at the priority NICE
  renice -n "$1" -p "$BASHPID" >/dev/null
  # A job's session of its own is a scheduling group of its own (the kernel's autogroup), which
  # shares the processors equally with the stages' whatever the nice values inside it: the
  # group's own nice value is what puts it beneath them.
  [ ! -w /proc/self/autogroup ] || echo "$1" >/proc/self/autogroup
  "${@:2}"
}
lowest() { # COMMAND...: runs COMMAND, a job beside the stages, at the lowest priority
  beneath 19 "$@"
}
export -f beneath lowest
waited() { # PID...: waits for each of these background processes; fails if one of them failed
  local pid status=0
  for pid; do wait "$pid" || status=1; done
  return $status
}
export -f waited
# The other Debian release, to build and test with, and bare roots of both to install the package
# into, and to run its autopkgtests in: made beside the first stages, several at a time, at the
# lowest priority (mostly downloading and unpacking; the tests that need none of them run first).
this=$(. /etc/os-release && echo "$VERSION_CODENAME")
other=${debian_suites[0]}
[ "$this" != "$other" ] || other=${debian_suites[1]}
other_profile=linux
[ "$other" != "$windows_suite" ] || other_profile=windows
make_roots() {
  . scripts/common.sh
  local made=() suite
  # The root that builds the Windows release is made by that job, at its own priority.
  if [ "$other_profile" != windows ]; then
    ./scripts/make-root.sh "$other" "$other_profile" &
    made+=($!)
  fi
  for suite in "${debian_suites[@]}"; do
    { ./scripts/make-root.sh "$suite" && ./scripts/make-root.sh "$suite" autopkgtest; } &
    made+=($!)
  done
  # The one the source is built in without Debian's packaging tools (source_build_test).
  ./scripts/make-root.sh "${debian_suites[0]}" source &
  made+=($!)
  waited "${made[@]}"
}
export -f make_roots
export other other_profile
beside "the Debian roots" lowest make_roots
# The roots of the other architectures, which run through qemu-user: emulated, apt takes many
# minutes where it takes seconds here. A bare root to install the package into, and a build root of
# this machine's that cross-builds the real-window checks for them.
make_emulated_roots() { # all at once: one after another, they kept one processor of two busy
  # at the end of a cold run, when nothing else was left to do. They need no package: they are
  # made from the start, a step above the lowest priority, as the Windows release is.
  . scripts/common.sh
  local suite arch made=()
  for suite in "${debian_suites[@]}"; do
    for arch in "${cross_architectures[@]}"; do
      ./scripts/make-root.sh "$suite" "checks:$arch" &
      made+=($!)
      ./scripts/make-root.sh "$suite" "apt:$arch" &
      made+=($!)
    done
  done
  waited "${made[@]}"
}
export -f make_emulated_roots
beside "the arm64 roots" beneath 10 make_emulated_roots
# The Windows release, with Qt for Windows where it is missing (most of a cold run's time), and
# then built again from its archive of sources alone, for the same bytes (a test no one watches,
# run from a folder in the release's root that is only configured): beside everything up to its
# own tests, which mostly waits on real windows and roots; what measures pace keeps the processor
# it needs. Cold, its root and Qt for Windows are the longest chain of the run, which at the
# lowest priority shared what the stages left with every other job and was done last, by far: a
# step above those (a weight of 110 to their 15, where the stages' is 1024).
windows_release() {
  . scripts/common.sh
  local artifacts
  ./scripts/build-windows.sh >/dev/null || return
  mapfile -t artifacts < <(cat build-windows/artifacts.txt)
  ./scripts/in-root.sh "$windows_suite" windows bash -c 'cmake -S . -B build-windows-reproducible \
      -G Ninja "$@" >/dev/null
    ctest --test-dir build-windows-reproducible -R "^windows_reproducible_test\$" --no-tests=error \
      --output-on-failure' bash "${artifacts[@]/#/-D}"
}
export -f windows_release
beside "the Windows release, built twice" beneath 10 windows_release
stage "the Debian packages" ./scripts/build-deb.sh >/dev/null
mapfile -t deb_artifacts < <(cat build-deb/artifacts.txt)
# The packages built again from the source package alone, for the same bytes: computing that no
# test watches, beside the tests at the lowest priority, from a folder of its own that is only
# configured, as the test needs nothing built.
reproduced() {
  cmake -S . -B build-reproducible -G Ninja "$@" >/dev/null
  ctest --test-dir build-reproducible -R '^deb_reproducible_test$' --no-tests=error \
    --output-on-failure
}
export -f reproduced
beside "the packages built again, for the same bytes" lowest reproduced "${deb_artifacts[@]/#/-D}"
use_compiler_cache
stage "building on $this" ./scripts/build.sh -DZIRBOLAT_WERROR=ON "${deb_artifacts[@]/#/-D}"
# The arm64 packages in roots of their architecture, through qemu-user, beside the stages: installed
# and purged, and their autopkgtests but the screen reader's, with the real-window checks
# cross-built here. Emulated, apt takes minutes where a root is made and in each of piuparts'
# runs (tests/release/deb_install_test.sh), over processor time the stages leave. With the Windows
# release, the longest chain of a cold run: at the lowest priority, it shared what the stages and
# that job left with the other jobs, and ran alone for the last twelve minutes; it is a step
# above them, as that job is. Their counts take turns with the stages that count (the lock of
# counting_in_turn). The roots are the job's beside the first stages (waited for here: make-root.sh
# waits for the same root being made).
emulated() {
  make_emulated_roots || return
  cmake -S . -B build-emulated -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build build-emulated --target without_pidfd
  ctest --test-dir build-emulated --output-on-failure --parallel "$(nproc)" -L emulated \
    --no-tests=error
}
export -f emulated
beside "the arm64 packages under qemu-user" beneath 10 emulated -DZIRBOLAT_WERROR=ON \
  "${deb_artifacts[@]/#/-D}"

# In a root: builds into build-<suite> with that release's compiler and Qt (warnings as errors),
# against the Debian packages (their lintian) and, with windows-release, the Windows release,
# then runs COMMAND there.
in_root() { # SUITE PROFILE windows-release|- COMMAND...
    local suite=$1 profile=$2 artifacts
    mapfile -t artifacts < <(cat build-deb/artifacts.txt)
    [ "$3" != windows-release ] || mapfile -t -O ${#artifacts[@]} artifacts < <(cat build-windows/artifacts.txt)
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
        "$@"' "$suite" "${artifacts[@]/#/-D}" -- "$@"
}
sanitizers_build() {
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIRBOLAT_SANITIZE=ON \
        -DZIRBOLAT_WERROR=ON >/dev/null
    cmake --build build-sanitize --target counter_run_test main_window_test closing_test \
        error_box_test digit_reading_test counter_watch_test
}
# COMMAND...: runs COMMAND holding the lock that one count in a real window at a time holds,
# beside which only computing beneath the stages' priority runs.
counting_in_turn() {
  . scripts/common.sh
  flock -o "$counting_lock" bash -c '"$@"' bash "$@"
}
export -f in_root sanitizers_build counting_in_turn
# Computing that no test watches, beside the tests on this machine at the lowest priority: the
# other release's build and its clang-tidy (whose clean verdicts its test then finds), and the
# sanitizers' build (its tests, which count in real time, run as a stage).
beside "building on $other, with its clang-tidy" lowest \
    in_root "$other" "$other_profile" - ctest --test-dir "build-$other" -R '^clang_tidy$' --parallel 1
beside "the sanitizers' build" lowest sanitizers_build
# What the tests of a build could not show on their platform, each with its reason: CTest
# prints only the output of failing tests.
report_gaps() { # BUILD
    echo "Skipped or expected to fail in $1:"
    grep -hE '^(SKIP|XFAIL) ' "$1/Testing/Temporary/LastTest.log" | sed 's/^/    /' || echo "    nothing"
}
./scripts/required-tests.sh all build
# Tests run two at a time where the cores allow; what counts in a real window runs alone
# (RUN_SERIAL). What works in the Debian roots runs once they are made.
stage "the tests on $this" counting_in_turn ctest --test-dir build --output-on-failure \
    --parallel "$(nproc)" -LE 'emulated|roots'
report_gaps build
finished "the Debian roots"
stage "the tests on $this in Debian roots" counting_in_turn ctest --test-dir build \
    --output-on-failure --parallel "$(nproc)" -L roots -LE emulated -E '^deb_reproducible_test$'
report_gaps build

# The tests of a build in a root (all of them, or those the ctest options name). REQUIRED names
# the tests that must be there (scripts/required-tests.sh).
test_in_root() { # SUITE PROFILE REQUIRED [CTEST OPTION...]
    local suite=$1 profile=$2 required=$3
    shift 3
    in_root "$suite" "$profile" "$required" bash -c './scripts/required-tests.sh "$0" "$1"
        ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)" "${@:2}"' \
        "$required" "build-$suite" "$@"
}
export -f test_in_root
finished "building on $other, with its clang-tidy"
stage "building and testing on $other" \
    counting_in_turn test_in_root "$other" "$other_profile" "$other_profile" -LE windows
report_gaps "build-$other"

finished "the sanitizers' build"
stage "the headless tests under the sanitizers" counting_in_turn \
    ctest --test-dir build-sanitize -L headless --output-on-failure --parallel "$(nproc)"
report_gaps build-sanitize

finished "the Windows release, built twice"
stage "testing the Windows release on $windows_suite" counting_in_turn \
    test_in_root "$windows_suite" windows windows-release -L windows -E '^windows_reproducible_test$'
report_gaps "build-$windows_suite"

# What ran beside to the end.
finished "the packages built again, for the same bytes"
finished "the arm64 roots"
finished "the arm64 packages under qemu-user"
report_gaps build-emulated
