# Sourced, before anything else, by the scripts that work in a Debian root (scripts/make-root.sh
# makes them). Such a script runs again in namespaces of its own: a mount namespace, so that every
# mount it makes (the root itself on a tmpfs, /proc, /dev, what it binds) exists only there, and a
# PID namespace whose first process is the script, so that when the script ends, however it ends
# (SIGKILL, a time-out), every process in it ends too and the kernel takes all those mounts away
# with the namespace: nothing of a root stays mounted or on disk. Needs root. (Why no Debian tool
# does this: see scripts/in-root.sh.)
#
#     open_root TARBALL        unpacks it into a fresh tmpfs (a folder zirbolat-root.* in TMPDIR
#                              or /tmp); sets root; /proc mounted, /dev bound, name servers copied
#     close_root               ends what still runs in the root, unmounts and removes it (also on
#                              exit); never fails
#     bind_into PATH [TARGET]  binds the host's PATH at TARGET (by default PATH) in the root

[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts" >&2; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
in_own_namespaces ZIRBOLAT_OWN_NAMESPACES "$0" "$@"

root=""

close_root() {
  # The namespace's end unmounts everything anyway; on a normal end the mount point goes too.
  # Nothing here fails the run: what cannot be undone is said, and left to the namespace's end.
  [ -n "$root" ] || return 0
  # A daemon that a command started in the root keeps it busy: as the first process of the PID
  # namespace, this script ends every other one in it first.
  if [ "$$" -eq 1 ]; then kill -KILL -1 2>/dev/null || true; fi
  local try
  for try in $(seq 50); do
    mountpoint -q "$root" || break
    umount -R "$root" 2>/dev/null && break
    sleep 0.1
  done
  if mountpoint -q "$root"; then
    echo "$root: still busy after 5 s, unmounted lazily" >&2
    umount -Rl "$root" || echo "$root: could not be unmounted; it goes with this namespace" >&2
  fi
  rmdir "$root" 2>/dev/null || [ ! -e "$root" ] || echo "$root: could not be removed" >&2
  root=""
}

open_root() {
  root=$(mktemp -d "${TMPDIR:-/tmp}/zirbolat-root.XXXXXX")
  trap close_root EXIT
  mount -t tmpfs -o mode=0755 zirbolat-root "$root"
  tar -xf "$1" -C "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
}

bind_into() {
  local target="$root${2:-$1}"
  mkdir -p "$target"
  mount --bind "$1" "$target"
}
