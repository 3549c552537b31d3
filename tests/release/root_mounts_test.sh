#!/usr/bin/env bash
# root_mounts_test.sh: a run in a Debian root leaves nothing of the root mounted, running or on
# disk, and its cleanup never turns a run that succeeded into a failure:
#   - a run killed (SIGKILL, as a CI time-out kills) inside the root (its empty mount point stays);
#   - a run stopped inside the root as the test command stops its jobs (SIGTERM to the group);
#   - a run that leaves a daemon running in the root, which keeps it busy;
#   - a run whose root folder was removed from outside meanwhile (as a careless cleanup of /tmp
#     by another process does; the kernel then takes the root's mounts away under the run);
#   - a root killed while it is made (SIGKILL to every process of it), with mmdebstrap's /proc
#     and /dev mounted in it: mmdebstrap makes it on a tmpfs, so nothing of it stays on disk;
#   - sbuild's root killed while it is made (scripts/build-root.sh): nothing of it stays either;
#   - a node of the test command's graph (testgraph/node.sh) that makes a root, its first process
#     alone killed while mmdebstrap unpacks, as CTest ends a node at its time-out: nothing of it
#     stays running, mounted or on disk (the node's TMPDIR is a tmpfs of its own);
#   - the packages' build killed while sbuild compiles (SIGKILL to the process group of
#     scripts/build-deb.sh; sbuild's builds run in sessions of their own), its roots unpacked on a
#     tmpfs: nothing of them stays on disk.
# Each run makes its root in a folder of this test's own. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
. "$here/scripts/common.sh"
"$here/scripts/make-root.sh" "${debian_suites[0]}" >/dev/null # made beforehand: the run must be inside it
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL ($case): $*"; status=1; }

marker=zirbolat-root-mounts-test-$$
inside() { pgrep -f "^$marker" >/dev/null; }
# Starts COMMAND... in a root made in a fresh folder; sets run, folder and log.
start_run() {
  folder=$(mktemp -d "$work/run.XXXXXX") log="$folder.log"
  TMPDIR=$folder setsid "$here/scripts/in-root.sh" "${debian_suites[0]}" apt "$@" >"$log" 2>&1 &
  run=$!
  for _ in $(seq 600); do inside && break; sleep 0.1; done
  inside || { fail "the run never got inside the root"; kill -KILL -- -"$run"; cat "$log"; exit 1; }
}
# What a run must leave behind: no process, no mount, no folder.
check_left() {
  for _ in $(seq 100); do inside || break; sleep 0.1; done
  ! inside || fail "processes of the run outlived it"
  local mounted
  mounted=$(findmnt -rn -o TARGET | grep -F "$folder/" || true)
  [ -z "$mounted" ] || fail "still mounted after the run:" $mounted
  # A killed run leaves the root's mount point, empty: nothing of the root itself.
  local left
  left=$(find "$folder" -mindepth 2 2>/dev/null | head -3)
  [ -z "$left" ] || fail "left on disk after the run:" $left
  rmdir "$folder"/zirbolat-root.* 2>/dev/null || true
}

case="killed inside the root"
start_run bash -c "exec -a $marker sleep 600"
kill -KILL "$run"
wait "$run" 2>/dev/null || true
check_left
echo "$case: nothing running, mounted or left"

case="stopped inside the root as the test command stops its jobs (SIGTERM to the process group)"
start_run bash -c "exec -a $marker sleep 600"
kill -TERM -- -"$run"
for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$run" 2>/dev/null; then
  fail "the run still runs 10 s after SIGTERM"
  kill -KILL -- -"$run"
fi
wait "$run" 2>/dev/null || true
check_left
echo "$case: nothing running, mounted or left"

case="a daemon left running in the root"
start_run bash -c "(exec -a $marker sleep 600) >/dev/null 2>&1 & sleep 0.5"
wait "$run" || fail "the run ended with status $?: $(cat "$log")"
check_left
echo "$case: status 0; nothing running, mounted or left"

case="the root folder removed from outside"
# The run is told to end by a signal: a file outside would no longer be seen from inside, whose
# mounts (the cache's among them) the kernel may take away with the folder. Unsignalled, it fails
# after two minutes.
start_run bash -c "exec -a $marker bash -c 'trap \"exit 0\" TERM; sleep 120 & wait; exit 1'"
# Its trap is set once its sleep has started.
for _ in $(seq 100); do pgrep -P "$(pgrep -f "^$marker")" >/dev/null && break; sleep 0.1; done
rmdir "$folder"/zirbolat-root.* || fail "the root folder could not be removed from outside"
pkill -TERM -f "^$marker"
wait "$run" || fail "the run ended with status $?: $(cat "$log")"
check_left
echo "$case: status 0; nothing running, mounted or left; the run said: $(tr '\n' ' ' <"$log")"

# Starts COMMAND... as a maker of roots with a cache and TMPDIR of its own in a fresh folder, and
# once its mmdebstrap has mounted /proc in the root it makes, SIGKILLs it: every process of it at
# once (WHOM "all", as a CI time-out kills) or its first process alone ("first", as CTest ends a
# node at its time-out). Nothing of it may be left but the cache's lock, apt's downloads and the
# empty folders for the tmpfs. With descriptors 3 and 4 left open, as a ctest run by a ctest leaves
# them to its tests: beside the root's lock, they made mmdebstrap fail ("apt download failed").
kill_maker() { # WHOM COMMAND...
  local whom=$1 folder tmpfs left mounted left_on_disk
  shift
  folder=$(mktemp -d "$work/made.XXXXXX") tmpfs=$folder/cache/tmp
  TMPDIR=$folder ZIRBOLAT_CACHE=$folder/cache setsid "$@" >"$folder.log" 2>&1 3>/dev/null \
    4>/dev/null &
  run=$!
  for _ in $(seq 1200); do making "$tmpfs" && break; sleep 0.1; done
  if making "$tmpfs"; then
    if [ "$whom" = all ]; then kill -KILL -- -"$run"; else kill -KILL "$run"; fi
    wait "$run" 2>/dev/null || true
    for _ in $(seq 100); do pgrep -s "$run" >/dev/null || break; sleep 0.1; done
    left=$(pgrep -a -s "$run" || true)
    [ -z "$left" ] || fail "processes of the run outlived it: $left"
    mounted=$(findmnt -rn -o TARGET | grep -F "$folder/" || true)
    [ -z "$mounted" ] || fail "still mounted after the run:" $mounted
    left_on_disk=$(find "$folder" -mindepth 1 ! -path "$folder/cache" ! -path "$tmpfs" \
      ! -path "$folder/cache/node-tmp" ! -path "$folder/cache/apt-archives-*" \
      ! -name '.root-*.lock' | head -3 || true)
    [ -z "$left_on_disk" ] || fail "left on disk after the run:" $left_on_disk
    [ -n "$left$mounted$left_on_disk" ] || echo "$case: nothing running, mounted or left"
  else
    fail "mmdebstrap never mounted /proc in the root within 2 minutes: $(cat "$folder.log")"
  fi
  pkill -KILL -s "$run" 2>/dev/null || true
  for target in $(findmnt -rn -o TARGET | grep -F "$folder/" | sort -r); do umount -l "$target"; done
}
making() { # TMPDIR: whether the mmdebstrap of this run has mounted /proc in the root it makes there
  local pid
  for pid in $(pgrep -x -s "$run" mmdebstrap); do
    grep -qF " $1/mmdebstrap." "/proc/$pid/mountinfo" 2>/dev/null && return
  done
  return 1
}
case="killed while the root is made"
kill_maker all "$here/scripts/make-root.sh" "${debian_suites[0]}"
case="sbuild's root killed while it is made"
kill_maker all "$here/scripts/build-root.sh" "${debian_suites[0]}"
case="a node of the graph killed while it makes a root"
# (Run from a node itself, this test must not pass on that node's namespaces as the new one's.)
kill_maker first env -u ZIRBOLAT_NODE_NAMESPACES "$here/testgraph/node.sh" "$work/graph" root_test \
  root "${debian_suites[0]}" apt

case="the packages' build killed while sbuild compiles"
folder=$(mktemp -d "$work/built.XXXXXX")
TMPDIR=$folder setsid "$here/scripts/build-deb.sh" "$folder/packages" >"$folder.log" 2>&1 &
run=$!
started() { # every process that the run started, and theirs
  ps -e -o pid=,ppid= | awk -v run="$run" '{ parent[$1] = $2 } END {
      for (p in parent) {
        for (q = p; q in parent && q != run; q = parent[q]) continue
        if (q == run) print p
      } }'
}
compiling() { started | sed 's|.*|/proc/&/comm|' | xargs cat 2>/dev/null | grep -qx cc1plus; }
# The roots where missing, the source package, then each build's Build-Depends.
compiled=""
for _ in $(seq 1800); do compiling && compiled=1 && break; sleep 0.1; done
if [ -n "$compiled" ]; then
  pids=$(started)
  kill -KILL -- -"$run"
  wait "$run" 2>/dev/null || true
  for _ in $(seq 100); do
    left=$(for pid in $pids; do cat "/proc/$pid/comm" 2>/dev/null || true; done)
    [ -n "$left" ] || break
    sleep 0.1
  done
  [ -z "$left" ] || fail "processes of the run outlived it:" $left
  mounted=$(findmnt -rn -o SOURCE,TARGET | grep -e zirbolat-tmp -e "$folder/" || true)
  [ -z "$mounted" ] || fail "still mounted after the run:" $mounted
  # What the run wrote into its output folder is the run's result, not its roots'. The cache's
  # folder for the tmpfs is empty but where a run has it mounted, which no other can see.
  left_on_disk=$(find "$folder" "$zirbolat_cache/tmp" -mindepth 1 ! -path "$folder/packages*" \
    | head -3 || true)
  [ -z "$left_on_disk" ] || fail "left on disk after the run:" $left_on_disk
  [ -n "$left$mounted$left_on_disk" ] || echo "$case: nothing running, mounted or left"
else
  fail "sbuild never compiled within 3 minutes: $(tail -20 "$folder.log")"
  kill -KILL -- -"$run" 2>/dev/null || true
fi
exit $status
