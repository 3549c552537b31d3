#!/usr/bin/env bash
# Makes a minimal Debian 12 root, with apt and nothing else, from this system's own apt sources,
# as a tarball in a cache outside the work tree: the machine a user installs the Debian package
# on. Makes it only when the cache is missing; prints the tarball's path on its last line. Takes
# about a minute. Needs root.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
# The tarball is named by the sources it came from.
tag="$(cat "$sources" | sha256sum | cut -c1-12)"
cache="${ZIRBOLAT_CACHE:-/var/cache/zirbolat}"
tarball="$cache/bookworm-apt-$tag.tar"

mkdir -p "$cache"
exec 9>"$cache/.bare-root.lock"
flock 9 # one at a time; a second caller waits and then finds the tarball
if [ ! -f "$tarball" ]; then
  "$here/scripts/install-deps.sh" >&2
  echo "Making a bare Debian 12 root into $tarball (about a minute)." >&2
  mmdebstrap --quiet --variant=apt --format=tar bookworm "$tarball.part" "$sources" >&2
  mv "$tarball.part" "$tarball"
fi
echo "$tarball"
