#!/usr/bin/env bash
# in-root.sh SUITE PROFILE[:ARCH] COMMAND...: runs COMMAND in a fresh Debian root of SUITE
# (bookworm or trixie) with the packages of scripts/install-deps.sh PROFILE (or only apt, with the
# profile "apt"), of this machine's architecture or of ARCH, made once by scripts/make-root.sh,
# in this work tree, which the root sees at the same path, as it sees the cache of long builds.
# Nothing of the root outlives the command, however it ends (scripts/debian-root.sh). Needs root.
#
# Ours because Debian's tools that enter a root do other jobs: sbuild builds a source package,
# autopkgtest runs a package's tests, schroot enters roots configured for the whole machine in
# /etc. What runs here is this tree's own build and tests on another release (its compiler, Qt,
# Wine), in a root that sees the tree and the cache at their paths and goes when the command ends.
set -euo pipefail
. "$(dirname "$0")/debian-root.sh"
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/common.sh"
suite=$1 profile=$2
shift 2
tarball=$("$here/scripts/make-root.sh" "$suite" "$profile" | tail -1)
open_root "$tarball"
bind_into "$here"
cache=$zirbolat_cache
bind_into "$cache"
chroot "$root" env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive ZIRBOLAT_CACHE="$cache" bash -c 'cd "$1" && shift && "$@"' bash "$here" "$@"
