# Sourced by the scripts that work in a Debian root (scripts/make-root.sh makes them): unpacks one
# into a fresh folder, binds what is asked for into it, and on every exit, a failed one included,
# removes its mounts and then the folder. Needs root.
#
#     open_root TARBALL        unpacks it; sets root; /proc mounted, /dev bound, name servers copied
#     bind_into PATH [TARGET]  binds the host's PATH at TARGET (by default PATH) in the root

root=""
root_mounts=()

close_root() {
  local i
  for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${root_mounts[i]}" 2>/dev/null || umount -Rl "${root_mounts[i]}"
  done
  root_mounts=()
  # Nothing of the host may be mounted below the root when it goes.
  if [ -n "$root" ] && ! findmnt -rn -o TARGET | grep -q "^$root/"; then
    rm -rf --one-file-system "$root"
  fi
}

open_root() {
  [ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts" >&2; return 77; }
  root=$(mktemp -d /tmp/zirbolat-root.XXXXXX)
  trap close_root EXIT
  tar -xf "$1" -C "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  root_mounts+=("$root/proc")
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  root_mounts+=("$root/dev")
}

bind_into() {
  local target="$root${2:-$1}"
  mkdir -p "$target"
  mount --bind "$1" "$target"
  root_mounts+=("$target")
}
