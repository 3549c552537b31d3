#!/usr/bin/env bash
# make-root.sh SUITE [PROFILE]: makes a minimal Debian root of SUITE (bookworm or trixie) from this
# system's own apt sources, with the suite changed, as a tarball in a cache outside the work tree.
# Without a profile it holds apt and nothing else: the machine a user installs the Debian package
# on. With one, scripts/install-deps.sh PROFILE has also run inside it: a machine to build and test
# on. Makes it only when the cache is missing (about one to five minutes); prints the tarball's
# path on its last line. Needs root.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
suite=$1 profile=${2:-}
case "$suite" in bookworm | trixie) ;; *) echo "usage: $0 bookworm|trixie [PROFILE]" >&2; exit 2 ;; esac

host_sources=/etc/apt/sources.list.d/debian.sources
[ -f "$host_sources" ] || host_sources=/etc/apt/sources.list
host_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=$(sed "s/\b$host_suite\b/$suite/g" "$host_sources")
# The tarball is named by its sources and, for a profile, by the script that lists its packages.
tag=$({ echo "$sources"; [ -z "$profile" ] || { echo "$profile"; cat "$here/scripts/install-deps.sh"; }; } \
  | sha256sum | cut -c1-12)
cache="${ZIRBOLAT_CACHE:-/var/cache/zirbolat}"
tarball="$cache/$suite-${profile:-apt}-$tag.tar"

mkdir -p "$cache"
exec 9>"$cache/.root-$suite-${profile:-apt}.lock"
flock 9 # one at a time; a second caller waits and then finds the tarball
if [ ! -f "$tarball" ]; then
  "$here/scripts/install-deps.sh" roots >&2
  echo "Making a Debian $suite root${profile:+ for \"$profile\"} into $tarball." >&2
  hooks=()
  if [ -n "$profile" ]; then
    hooks=(--customize-hook="copy-in $here/scripts/install-deps.sh /tmp"
      --customize-hook="chroot \"\$1\" /tmp/install-deps.sh $profile"
      --customize-hook='rm -f "$1/tmp/install-deps.sh"; chroot "$1" apt-get clean')
  fi
  mmdebstrap --quiet --variant=apt --format=tar "${hooks[@]}" "$suite" "$tarball.part" \
    - <<<"$sources" >&2
  mv "$tarball.part" "$tarball"
  # Roots of this suite and profile made from older sources or package lists are never used again.
  find "$cache" -maxdepth 1 -name "$suite-${profile:-apt}-*.tar" ! -name "$(basename "$tarball")" -delete
fi
echo "$tarball"
