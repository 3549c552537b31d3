#!/usr/bin/env bash
# build-root.sh SUITE: the root that sbuild builds the Debian packages of SUITE (bookworm or
# trixie) in, for this machine's architecture and cross-built for others: a tarball made by
# mmdebstrap --variant=buildd (apt and build-essential, as Debian's build daemons have it) from
# this system's own apt sources with the suite changed, in a cache outside the work tree. sbuild
# installs each build's Build-Depends there itself, and for a cross build the other
# architecture's, with its cross compilers. Debian 12's sbuild does not make or refresh the
# tarballs it builds in, which is why this script exists: the tarball is named by what it holds
# (the suite, the apt sources and mmdebstrap's options), made only when missing (about 20 s), one
# caller at a time, and the older ones of the suite are removed (cached_root in
# scripts/common.sh, in namespaces of its own: killed, it leaves nothing of the root it was
# making). Prints the tarball's path on its last line. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "needs root for its namespaces and mounts" >&2; exit 77; }
in_own_namespaces ZIRBOLAT_OWN_NAMESPACES "$0" "$@"
suite=${1:-}
[[ " ${debian_suites[*]} " == *" $suite "* ]] \
  || { echo "usage: $0 SUITE, SUITE one of: ${debian_suites[*]}" >&2; exit 2; }

# apt-utils, whose apt solver a cross build uses: where the root has none, Debian 12's sbuild
# copies this machine's into it, which fails in a Debian 13 root (libapt-pkg.so.6.0 missing).
options=(--variant=buildd --include=apt-utils)
sources=$(debian_sources "$suite")
tag=$({ echo "$sources"; printf '%s\n' "${options[@]}"; } | sha256sum | cut -c1-12)
cached_root "$suite" sbuild "$tag" "$sources" "${options[@]}"
echo "$root_tarball"
