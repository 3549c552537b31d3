#!/usr/bin/env bash
# deb_install_test.sh SUITE PACKAGE: piuparts installs the Debian package with what it depends on
# into a bare Debian root of SUITE (bookworm or trixie: apt only, made once by
# scripts/make-root.sh; of the package's architecture, another one than this machine's running
# through qemu-user), purges it and all that again, and compares the whole file system with what
# it was before: a file left, changed or removed fails the test, as does an installation or purge
# that fails. (Its autopkgtests run the installed program.) Needs root.
#
# Two checks are ours, as no tool makes them: piuparts and lintian judge how a package installs
# and what it holds, not what apt brings along with it. piuparts runs them in the root as scripts
# of its steps: before the installation, that what apt would bring on a user's machine, where it
# installs what is recommended too, holds nothing only building needs (a -dev package, a
# compiler); after it, that the buttons' font is a proportional one. piuparts installs what is
# depended on alone, as Debian's own piuparts runs do: the fewest fonts, where a wrong one would
# show.
#
# Debian 12's piuparts reads only gzip tarballs, mounts /proc and more in the root, and killed,
# leaves the root it unpacked: it runs in namespaces of the script's own (scripts/debian-root.sh),
# with its temporary folder on a tmpfs of its own, so that nothing of a run outlives it, however
# it ends. It empties apt's archive cache in the root before it takes each state of the root, so
# apt there takes what it downloaded in earlier runs, and leaves what it downloads, in a cache
# outside the work tree, one for each release and architecture, which the root sees bound in
# (piuparts leaves that folder out of its comparison).
set -euo pipefail
. "$(dirname "$0")/../../scripts/debian-root.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
suite=$1 package=$(realpath "$2")
. "$here/scripts/common.sh"
tmpfs_tmpdir
profile=apt archives=$zirbolat_cache/apt-archives-$suite
arch=$(dpkg-deb -f "$package" Architecture)
[ "$arch" = "$(dpkg --print-architecture)" ] || profile+=":$arch" archives+="-$arch"
tarball=$("$here/scripts/make-root.sh" "$suite" "$profile" | tail -1)
hold_apt_archives "$archives"
gzip -1 <"$tarball" >"$TMPDIR/root.tar.gz"

scripts=$TMPDIR/piuparts-scripts
mkdir "$scripts"
# apt there fetches what the other test roots' apt fetches (tests/release/apt-indexes.conf),
# before piuparts takes the root's state.
{
  printf '#!/bin/sh\ncat >/etc/apt/apt.conf.d/99indexes <<"EOF"\n'
  cat "$here/tests/release/apt-indexes.conf"
  printf 'EOF\n'
} >"$scripts/post_chroot_unpack_indexes"
# The checks. What they say is marked, to be found in piuparts' log.
cat >"$scripts/pre_install_zirbolat" <<'EOF'
#!/bin/sh
set -eu
brought=$(apt-get satisfy -s -qq -o APT::Install-Recommends=true "$ZIRBOLAT_WANTS" \
  | sed -n 's/^Inst \([^ ]*\) .*/\1/p')
tools='gcc|g\+\+|cpp|make|cmake|ninja-build|build-essential|qt6-base-dev-tools'
build=$(echo "$brought" | grep -E -- "-dev\$|^($tools)(-[0-9]+)?\$" || true)
if [ -n "$build" ]; then
  echo "zirbolat: the package brings what only building needs:" $build
  exit 1
fi
echo "zirbolat: apt brings $(echo "$brought" | wc -l) packages along, those recommended included"
# What earlier runs downloaded.
find "$ZIRBOLAT_ARCHIVES" -maxdepth 1 -name '*.deb' -exec ln -s -t /var/cache/apt/archives {} +
EOF
cat >"$scripts/post_install_zirbolat" <<'EOF'
#!/bin/sh
set -eu
# The buttons are drawn in Qt's default font, "Sans Serif", which fontconfig resolves among the
# fonts installed: a proportional one (spacing 0), not a monospaced one (100).
sans=$(fc-match -f '%{family[0]} (spacing %{spacing:-0})' 'Sans Serif')
case "$sans" in
  *" (spacing 0)") ;;
  *) echo "zirbolat: the buttons' font, \"Sans Serif\", is not proportional: $sans"; exit 1 ;;
esac
echo "zirbolat: the buttons' font: $sans"
echo "zirbolat: Qt $(dpkg-query -W -f '${Version}' libqt6widgets6)"
# What this run downloaded, for the next.
find /var/cache/apt/archives -maxdepth 1 -type f -name '*.deb' -exec cp -t "$ZIRBOLAT_ARCHIVES" {} +
EOF
chmod +x "$scripts"/*

# What the package depends on and recommends, as apt reads it.
ZIRBOLAT_WANTS=$(dpkg-deb -f "$package" Depends Recommends | sed 's/^[^:]*: //' | paste -s -d,)
export ZIRBOLAT_WANTS ZIRBOLAT_ARCHIVES=$archives
log=$TMPDIR/piuparts.log
started=$(date +%s)
# It passes its environment on to what it runs in the root, where this TMPDIR is not. Debian 13's
# apt leaves a folder of debconf's behind, empty, where it preconfigured what it installed, which
# Debian 12's piuparts does not know.
if ! env -u TMPDIR piuparts --tmpdir="$TMPDIR" --basetgz="$TMPDIR/root.tar.gz" \
  --distribution="$suite" --arch="$arch" --no-upgrade-test --keep-sources-list \
  --ignore=/var/cache/debconf/tmp.ci/ --bindmount="$archives" \
  --ignore-regexp="$(sed 's/[]\\.*^$[]/\\&/g' <<<"$archives")/.*" --scriptsdir="$scripts" \
  "$package" >"$log" 2>&1; then
  # What piuparts found, each finding with the end of what follows it.
  awk 'function flush(first, i) {
      first = n > 25 ? n - 24 : 1
      if (first > 1) print "  [...]"
      for (i = first; i <= n; i++) print line[i]
      n = 0
    }
    /^[0-9]+m[0-9.]+s / { if (shown) flush(); shown = 0 }
    /^[0-9]+m[0-9.]+s ERROR: / { print; shown = 1; next }
    shown { line[++n] = $0 }
    END { if (shown) flush() }' "$log"
  exit 1
fi
sed -n 's/^  zirbolat: //p' "$log"
echo "piuparts installed and purged it on $suite ($arch) in $(($(date +%s) - started)) s;" \
  "it left the file system as it was"
