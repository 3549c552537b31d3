#!/usr/bin/env bash
# deb_install_test.sh SUITE PACKAGE [CHECK ROW...]: installs the Debian package with apt into a
# bare Debian root of SUITE (bookworm or trixie: apt only, made once by scripts/make-root.sh; of
# the package's architecture, another one than this machine's running through qemu-user), checks
# that apt brought what the program needs and nothing of the build; given a real-window check
# built here (CHECK, with the ROWs to run), runs it against the installed program in the root;
# then purges the package and checks that none of its files is left. (Its autopkgtests run the
# program there too.) apt's downloaded archives are kept in a cache outside the work tree between
# runs, one for each release and architecture. Needs root.
set -euo pipefail
. "$(dirname "$0")/../../scripts/debian-root.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2") check=${3:-}
rows=("${@:4}")
profile=apt
arch=$(dpkg-deb -f "$package" Architecture)
. "$here/scripts/common.sh"
archives="$zirbolat_cache/apt-archives-$suite"
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  profile+=":$arch"
  archives+="-$arch"
fi
tarball=$("$here/scripts/make-root.sh" "$suite" "$profile" | tail -1)
mkdir -p "$archives/partial"

open_root "$tarball"
bind_into "$archives" /var/cache/apt/archives
cp "$package" "$root/tmp/"
# Runs a command in the root. What it says goes to a log, shown if it fails.
in_root() {
  chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" 2>"$root/tmp/log" \
    || { cat "$root/tmp/log"; return 1; }
}

before=$(in_root dpkg-query -W -f '${Package}\n' | sort)
started=$(date +%s)
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$(basename "$package")" >/dev/null
added=$(comm -13 <(echo "$before") <(in_root dpkg-query -W -f '${Package}\n' | sort))
echo "apt installed $(echo "$added" | wc -l) packages on $suite ($arch) in $(($(date +%s) - started)) s"
build=$(grep -E -- '-dev$|^(gcc|g\+\+|cpp|make|cmake|ninja-build|build-essential|qt6-base-dev-tools)(-[0-9]+)?$' <<<"$added" || true)
if [ -n "$build" ]; then
  echo "the package brought what only building needs:" $build
  exit 1
fi
[ -x "$root/usr/bin/zirbolat" ] || { echo "no /usr/bin/zirbolat"; exit 1; }
echo "Qt on $suite: $(in_root dpkg-query -W -f '${Version}' libqt6widgets6)"
if [ -n "$check" ]; then
  # The installed program, started in the root, in a real window of an X server here (the root
  # shares this machine's network, and with it the server's socket).
  printf '#!/bin/sh\nexec chroot %q /usr/bin/zirbolat "$@"\n' "$root" >"$root.program"
  chmod +x "$root.program"
  # One count in a real window at a time on this machine, in a session of its own: a scheduling
  # group of its own, which the lowest priority of what runs beside does not reach.
  ZIRBOLAT_PROGRAM=$root.program flock "$counting_lock" setsid --wait "$check" "${rows[@]}"
  rm -f "$root.program"
fi

files=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./|/|')
started=$(date +%s)
in_root apt-get purge -y -qq zirbolat >/dev/null
left=$(while read -r f; do [ ! -e "$root$f" ] || echo "$f"; done <<<"$files")
if [ -n "$left" ]; then
  echo "left after purge:" $left
  exit 1
fi
echo "purged in $(($(date +%s) - started)) s: none of its $(echo "$files" | wc -l) files left"
