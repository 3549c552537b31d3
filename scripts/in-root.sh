#!/usr/bin/env bash
# in-root.sh SUITE PROFILE COMMAND...: runs COMMAND in a fresh Debian root of SUITE (bookworm or
# trixie) with the packages of scripts/install-deps.sh PROFILE, made once by scripts/make-root.sh,
# in this work tree, which the root sees at the same path. Removes the root on every exit. Needs
# root.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
suite=$1 profile=$2
shift 2
tarball=$("$here/scripts/make-root.sh" "$suite" "$profile" | tail -1)
. "$here/scripts/debian-root.sh"
open_root "$tarball"
bind_into "$here"
chroot "$root" env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive bash -c 'cd "$1" && shift && "$@"' bash "$here" "$@"
