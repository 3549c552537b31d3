#!/usr/bin/env bash
# deb_install_test.sh PACKAGE REAL_WINDOW_TEST ROW...: installs the Debian package with apt into a bare
# Debian 12 root (apt only, made by scripts/make-root.sh bookworm once), checks that apt brought what the program needs and
# nothing of the build, runs the real-window checks' core rows against the installed program on
# the tests' X server (the rows given), then purges the package and checks that none of its files is left.
# apt's downloaded archives are kept in a cache outside the work tree between runs. Needs root.
set -euo pipefail
package=$(realpath "$1") real_window_test=$(realpath "$2")
shift 2
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot and mounts"; exit 77; }
tarball=$("$(dirname "$0")/../scripts/make-root.sh bookworm" | tail -1)
archives="${ZIRBOLAT_CACHE:-/var/cache/zirbolat}/apt-archives"
mkdir -p "$archives/partial"

root=$(mktemp -d /tmp/zirbolat-bare-root.XXXXXX)
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" || umount -l "${mounts[i]}"; done
  # Nothing of the host may be mounted below the root when it goes.
  if ! findmnt -rn -o TARGET | grep -q "^$root/"; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
bind() { mkdir -p "$root$2"; mount --bind "$1" "$root$2"; mounts+=("$root$2"); }

tar -xf "$tarball" -C "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"; mounts+=("$root/proc")
bind "$archives" /var/cache/apt/archives
bind /tmp/.X11-unix /tmp/.X11-unix
cp "$package" "$root/tmp/"
# Runs a command in the root; what it says goes to a log, shown if it fails.
in_root() {
  chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" 2>"$root/tmp/log" \
    || { cat "$root/tmp/log"; return 1; }
}

before=$(in_root dpkg-query -W -f '${Package}\n' | sort)
started=$(date +%s)
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$(basename "$package")" >/dev/null
added=$(comm -13 <(echo "$before") <(in_root dpkg-query -W -f '${Package}\n' | sort))
echo "apt installed $(echo "$added" | wc -l) packages in $(($(date +%s) - started)) s"
build=$(grep -E -- '-dev$|^(gcc|g\+\+|cpp|make|cmake|ninja-build|build-essential|qt6-base-dev-tools)(-[0-9]+)?$' <<<"$added" || true)
if [ -n "$build" ]; then
  echo "the package brought what only building needs:" $build
  exit 1
fi
[ -x "$root/usr/bin/zirbolat" ] || { echo "no /usr/bin/zirbolat"; exit 1; }

ZIRBOLAT_INSTALLED_ROOT="$root" "$real_window_test" "$@"

files=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./|/|')
in_root apt-get purge -y -qq zirbolat >/dev/null
left=$(while read -r f; do [ ! -e "$root$f" ] || echo "$f"; done <<<"$files")
if [ -n "$left" ]; then
  echo "left after purge:" $left
  exit 1
fi
echo "purged: none of its $(echo "$files" | wc -l) files left"
