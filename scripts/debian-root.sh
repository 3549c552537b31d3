# Sourced, before anything else, by the scripts that work in a Debian root (scripts/make-root.sh
# makes them). Such a script runs again in namespaces of its own: a mount namespace, so that every
# mount it makes (the root itself on a tmpfs, /proc, /dev, what it binds) exists only there, and a
# PID namespace whose first process is the script, so that when the script ends, however it ends
# (SIGKILL, a time-out), every process in it ends too and the kernel takes all those mounts away
# with the namespace: nothing of a root stays mounted or on disk. Needs root.
#
#     open_root TARBALL        unpacks it into a fresh tmpfs; sets root; /proc mounted, /dev
#                              bound, name servers copied
#     bind_into PATH [TARGET]  binds the host's PATH at TARGET (by default PATH) in the root

if [ -z "${ZIRBOLAT_OWN_NAMESPACES:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts" >&2; exit 77; }
  ZIRBOLAT_OWN_NAMESPACES=1 exec unshare --mount --propagation private --pid --fork \
    --kill-child --mount-proc -- "$0" "$@"
fi

root=""

close_root() {
  # The namespace's end unmounts everything; on a normal end the mount point goes too.
  if [ -n "$root" ]; then
    umount -R "$root" 2>/dev/null || umount -Rl "$root"
    rmdir "$root"
  fi
}

open_root() {
  root=$(mktemp -d /tmp/zirbolat-root.XXXXXX)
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
