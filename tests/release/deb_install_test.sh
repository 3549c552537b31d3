#!/usr/bin/env bash
# deb_install_test.sh SUITE PACKAGE: installs the Debian package with apt into a bare Debian root
# of SUITE (bookworm or trixie: apt only, made once by scripts/make-root.sh; of the package's
# architecture, another one than this machine's running through qemu-user), checks that apt
# brought what the program needs (a proportional font for the buttons among it) and nothing of the
# build, then purges the package and checks that none of its files is left. (Its autopkgtests run
# the installed program.) apt's downloaded archives are kept in a cache outside the work tree
# between runs, one for each release and architecture. Needs root.
#
# Emulated, installing what the package depends on (Qt, some 200 packages with what they
# recommend) takes dpkg three minutes on Debian 12 and six on 13, the same each run. So there, apt
# plans the installation in the bare root every run, and the plan is checked as above; the first
# run of a plan carries it out and, once its checks passed, keeps the root as the purge left it
# (bare, and what the plan installed besides the package) in the cache, named by the bare root and
# the plan; a later run of the same plan installs the package into that root. A new version of
# anything in the plan, in the archive, makes a new plan. The root of the emulated autopkgtests
# is made on the root of the last plan that passed (installed_root, scripts/common.sh).
set -euo pipefail
. "$(dirname "$0")/../../scripts/debian-root.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2")
profile=apt
arch=$(dpkg-deb -f "$package" Architecture)
. "$here/scripts/common.sh"
archives="$zirbolat_cache/apt-archives-$suite"
emulated=""
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  profile+=":$arch" archives+="-$arch" emulated=yes
fi
tarball=$("$here/scripts/make-root.sh" "$suite" "$profile" | tail -1)
hold_apt_archives "$archives"
deb=/tmp/$(basename "$package")
open() { # TARBALL: a fresh root from TARBALL, ready for apt
  open_root "$1"
  bind_into "$archives" /var/cache/apt/archives
  cp "$package" "$root$deb"
  cp "$here/tests/release/apt-indexes.conf" "$root/etc/apt/apt.conf.d/99indexes"
}
# Runs a command in the root. What it says goes to a log, shown if it fails.
in_root() {
  chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" 2>"$root/tmp/log" \
    || { cat "$root/tmp/log"; return 1; }
}
installed() { # the names of the packages installed in the root
  in_root dpkg-query -W -f '${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort
}

open "$tarball"
in_root apt-get update -qq
# What apt installs into the bare root, as it plans it: one "Inst NAME (VERSION RELEASE [ARCH])"
# line a package.
plan=$(in_root apt-get install -s -y -qq "$deb" | grep '^Inst ' | sort)
added=$(cut -d' ' -f2 <<<"$plan")
if ! grep -qx zirbolat <<<"$added"; then
  echo "apt does not plan to install zirbolat:"
  echo "$plan"
  exit 1
fi
tools='gcc|g\+\+|cpp|make|cmake|ninja-build|build-essential|qt6-base-dev-tools'
build=$(grep -E -- "-dev\$|^($tools)(-[0-9]+)?\$" <<<"$added" || true)
if [ -n "$build" ]; then
  echo "the package brings what only building needs:" $build
  exit 1
fi
kept=""
if [ -n "$emulated" ]; then
  kept="$zirbolat_cache/$(basename "$tarball" .tar)-installed-$({ basename "$tarball"
    grep -v '^Inst zirbolat ' <<<"$plan"; } | sha256sum | cut -c1-12).tar"
  [ ! -f "$kept" ] || { close_root; open "$kept"; }
fi
started=$(date +%s)
in_root apt-get install -y -qq "$deb" >/dev/null
missing=$(comm -23 <(echo "$added") <(installed))
[ -z "$missing" ] || { echo "apt did not install what it planned:" $missing; exit 1; }
took=$(($(date +%s) - started))
echo -n "apt installed $(echo "$added" | wc -l) packages on $suite ($arch) in $took s"
[ ! -f "$kept" ] || echo -n ", the package alone into the root of an earlier run of its plan"
echo
[ -x "$root/usr/bin/zirbolat" ] || { echo "no /usr/bin/zirbolat"; exit 1; }
# The buttons are drawn in Qt's default font, "Sans Serif", which fontconfig resolves among the
# fonts installed: a proportional one (spacing 0), not a monospaced one (100).
sans=$(in_root fc-match -f '%{family[0]} (spacing %{spacing:-0})' 'Sans Serif')
if [[ "$sans" != *" (spacing 0)" ]]; then
  echo "the buttons' font, \"Sans Serif\", is not proportional: $sans"
  exit 1
fi
echo "the buttons' font on $suite: $sans"
echo "Qt on $suite: $(in_root dpkg-query -W -f '${Version}' libqt6widgets6)"
files=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./|/|')
started=$(date +%s)
in_root apt-get purge -y -qq zirbolat >/dev/null
left=$(while read -r f; do [ ! -e "$root$f" ] || echo "$f"; done <<<"$files")
if [ -n "$left" ]; then
  echo "left after purge:" $left
  exit 1
fi
echo "purged in $(($(date +%s) - started)) s: none of its $(echo "$files" | wc -l) files left"

if [ -n "$kept" ] && [ ! -f "$kept" ]; then
  # Kept without apt's index of the archive, which is read anew each run, nor the package.
  rm -rf "${root:?}"/tmp/* "$root"/var/lib/apt/lists/*_* "$root"/var/cache/apt/*.bin
  # Written under a name of its own, whole, then named: another run may be keeping the same.
  part=$(mktemp "$kept.XXXXXX")
  tar -C "$root" --one-file-system -cf "$part" .
  chmod 644 "$part"
  mv "$part" "$kept"
  # Those of older plans, or of older bare roots, are never used again.
  bare=$(basename "$tarball" .tar)
  find "$zirbolat_cache" -maxdepth 1 -name "${bare%-*}-????????????-installed-????????????.tar" \
    ! -name "$(basename "$kept")" -delete
fi
[ -z "$kept" ] || ln -sfn "$(basename "$kept")" "$(installed_root "$suite" "$arch")"
