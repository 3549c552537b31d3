#!/usr/bin/env bash
# Installs what is missing and runs every test, as one graph that CTest runs (testgraph/: each
# node one part of the run, with the nodes it needs). It makes the Debian roots it needs and
# builds the Windows release (cross-building Qt for Windows first when its cache is missing:
# about 15 minutes of two cores, once), then builds it again from its archive of sources, which
# must give the same bytes. It builds the Debian source package and the binary packages of each
# release (amd64, and arm64 cross-built) in clean roots, builds Zirbolat here and runs this
# machine's tests: the headless ones on Qt's offscreen platform, the real-window ones in a private
# X server and in a headless Wayland compositor (no display needed; what a screen reader reads
# and says among them), each amd64 package's autopkgtests and installation in fresh roots of its
# release, their apt repository served to such roots, the static and packaging checks. At a lower
# priority it builds the packages a second time, which must give the same bytes; builds in a root
# of the other Debian release (Debian 13 on Debian 12, and the other way round) with that
# release's compiler and clang-tidy; builds the headless tests under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer; and tests the arm64 packages in arm64 roots that
# run through qemu-user: installed and purged, and their autopkgtests, the installed program
# counting in a real window among them. In the other release's root, what its Qt and lintian may
# change: the headless, X11 real-window, screen-reader, static and packaging checks. And the
# Windows release under Wine, in a root of the release that builds it: the real-window checks
# against its zip and its setup, what UI Automation reads of it, the archive and the executable.
# It ends with CTest's table of where its time went, and each node's wall and processor time (see
# the README for the times measured).
set -euo pipefail
# As root, in namespaces of its own (scripts/common.sh): killed, it takes with it every node that
# CTest runs.
if [ "$(id -u)" -eq 0 ]; then
  . "$(dirname "$0")/common.sh"
  in_own_namespaces ZIRBOLAT_TEST_NAMESPACES "$0" "$@"
fi
cd "$(dirname "$0")/.."
. scripts/common.sh
graph=build-graph
rows=()
row() { # NAME WALL CPU [STATUS]: a row of the table of times (s)
  rows+=("$(printf '%-64s %4d:%02d %6d:%02d%s' "$1" $(($2 / 60)) $(($2 % 60)) $(($3 / 60)) \
    $(($3 % 60)) "$([ "${4:-0}" -eq 0 ] || echo "  failed ($4)")")")
}
cpu_seconds() { # sets cpu to this shell's and its children's user and system time (s), as the
  # builtin times prints it (in this shell: in a subshell it would print the subshell's)
  times >"$graph.times"
  cpu=$(times_to_seconds <"$graph.times")
  rm -f "$graph.times"
}
finish() {
  local status=$? file wall
  # What the tests of each build skipped or expected to fail, with the reasons.
  for file in "$graph"/gaps/*; do [ ! -f "$file" ] || cat "$file"; done
  # What a run under sudo made in the work tree goes back to whoever called sudo.
  if [ -n "${SUDO_UID:-}" ]; then
    chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" build build-* .source-files 2>/dev/null || true
  fi
  for file in "$graph"/times/*; do
    [ -f "$file" ] || continue
    read -r wall cpu <"$file" || continue
    row "${file##*/}" "$wall" "$cpu"
  done
  cpu_seconds
  row "the test command" "$SECONDS" "$cpu" "$status"
  echo "Nodes (minutes:seconds of wall time, and of processor time):"
  printf '    %s\n' "${rows[@]}"
  exit $status
}
trap finish EXIT
started=$SECONDS
./scripts/install-deps.sh
cpu_seconds
row "installing what is missing" $((SECONDS - started)) "$cpu"
rm -rf "$graph"
cmake -S testgraph -B "$graph" >/dev/null
# One node more side by side than there are cores: much of a node's time goes to waiting (for
# apt, for the next state of a count), and what computes runs at a lower priority than what
# counts. Those that count in a real window run one at a time (RESOURCE_LOCK counting).
ctest --test-dir "$graph" --parallel "$(($(nproc) + 1))" --output-on-failure --output-junit junit.xml
