#!/usr/bin/env bash
# root_mounts_test.sh: a run in a Debian root that is killed (SIGKILL, as a CI time-out kills)
# leaves nothing of the root mounted and nothing of it on disk. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
"$here/scripts/make-root.sh" bookworm >/dev/null # made beforehand: the run must be inside it
before=$(ls -d /tmp/zirbolat-root.* 2>/dev/null || true)
marker=zirbolat-root-mounts-test-$$
setsid "$here/scripts/in-root.sh" bookworm apt bash -c "exec -a $marker sleep 600" &
run=$!
inside() { pgrep -f "^$marker" >/dev/null; }
for _ in $(seq 600); do inside && break; sleep 0.1; done
inside || { echo "the run never got inside the root"; kill -KILL -- -"$run"; exit 1; }
new=$(comm -13 <(echo "$before") <(ls -d /tmp/zirbolat-root.* 2>/dev/null || true))
[ -n "$new" ] || { echo "no root folder was made"; exit 1; }
kill -KILL "$run"
wait "$run" 2>/dev/null || true
for _ in $(seq 100); do inside || break; sleep 0.1; done
inside && { echo "processes of the run outlived it"; exit 1; }
mounted=$(findmnt -rn -o TARGET | grep -F "$new" || true)
[ -z "$mounted" ] || { echo "still mounted after the run was killed:" $mounted; exit 1; }
left=$(find "$new" -mindepth 1 -maxdepth 1 2>/dev/null | head -3)
[ -z "$left" ] || { echo "left on disk after the run was killed:" $left; exit 1; }
rmdir "$new" 2>/dev/null || true
echo "killed inside the root: nothing mounted, nothing left"
