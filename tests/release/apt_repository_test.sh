#!/usr/bin/env bash
# apt_repository_test.sh DEBS SUITE[:ARCH] [NEXT]: the apt repository that scripts/build-repo.sh
# makes of the packages in DEBS (scripts/build-deb.sh's folder), signed with a key made for the
# run, as a user of Debian SUITE receives it: in a bare root of SUITE (apt only, made once by
# scripts/make-root.sh; of ARCH, another architecture than this machine's, through qemu-user),
# from a web server of the test's own on the loopback address (Python's http.server, in this
# test's namespaces: it ends with them), which the root's apt reaches as a chroot shares the
# network. In turn:
#
#   setup     the commands of README.md ("From the apt repository"), run as they stand with the
#             server's address for the placeholder: apt installs SUITE's own build;
#   refused   (without NEXT, on this machine's architecture) the repository spoilt as an attacker
#             or a broken mirror would: its Packages altered after signing, its InRelease signed
#             by another key, not signed at all, a .deb swapped for another of the same name and
#             size, and (signed as it should be) a libc6 above Debian's: apt refuses each with its
#             error, or (libc6) the README's pinning keeps Debian's, and dpkg's status stays as it
#             was;
#   newer     (without NEXT) a newer build of SUITE's package, published into the repository,
#             reaches the system through apt update and apt upgrade;
#   NEXT      (the release after SUITE) Debian's sources and the repository's changed to NEXT:
#             apt update and apt full-upgrade end with NEXT's build.
#
# Emulated, the refusals are left out: they are apt's checks of signatures and checksums, the
# same on any architecture, and there each apt update takes most of a minute. apt's downloads of
# Debian's packages come from the cache of the release (shared with deb_install_test.sh) through
# an overlay: what apt downloads here stays in the root, whose tmpfs, with everything of the test
# on it, goes when the test ends, however it ends. Each apt step has a time limit. Needs root.
#
# Ours because Debian's tools test packages, not a repository of the project's own: piuparts
# installs a package from a file or Debian's archive; what a user of this repository meets (the
# README's commands, apt's refusals of a spoilt repository, an upgrade through it) no tool checks.
set -euo pipefail
. "$(dirname "$0")/../../scripts/debian-root.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
debs=$(realpath "$1") suite=${2%%:*} next=${3:-}
. "$here/scripts/common.sh"
arch=$(dpkg --print-architecture) profile=apt limit=600 emulated=""
if [[ "$2" == *:* ]] && [ "${2#*:}" != "$arch" ]; then
  arch=${2#*:} profile+=":$arch" limit=2400 emulated=yes
fi
fail() { echo "FAIL ($check): $*"; exit 1; }
check=preparing
package() { # SUITE: the package built for SUITE and $arch (build-deb.sh's artifacts.txt)
  local key=ZIRBOLAT_DEB_${1^^} deb
  [ -z "$emulated" ] || key+=_${arch^^}
  deb=$(sed -n "s/^$key=//p" "$debs/artifacts.txt")
  [ -f "$deb" ] || fail "$debs/artifacts.txt names no package for $1 ($arch)"
  echo "$deb"
}
first=$(package "$suite")
[ -z "$next" ] || following=$(package "$next")

open_root "$("$here/scripts/make-root.sh" "$suite" "$profile" | tail -1)"
work=$root/srv/apt-repository-test
mkdir -p "$work"
cp "$here/tests/release/apt-indexes.conf" "$root/etc/apt/apt.conf.d/99indexes"
# The user answers apt's questions with yes.
echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/99yes"
archives() { # SUITE: apt's downloads, the shared cache of SUITE's beneath, held while it is
  # (and another test's apt cannot change it underneath)
  local lower=$zirbolat_cache/apt-archives-$1${emulated:+-$arch}
  ! mountpoint -q "$root/var/cache/apt/archives" || umount "$root/var/cache/apt/archives"
  hold_apt_archives "$lower"
  rm -rf "$work/archives"
  mkdir -p "$work/archives/upper" "$work/archives/work"
  mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/archives/upper" \
    -o "workdir=$work/archives/work" "$root/var/cache/apt/archives"
}
archives "$suite"
# Runs a command in the root, within the time limit, what it says in $work/log; shows that when
# it fails, unless told to stay quiet (QUIET=1: the caller looks at it). Without this TMPDIR,
# which the root has not (a maintainer script's mktemp failed there).
in_root() {
  local status=0
  timeout "$limit" chroot "$root" env -u TMPDIR DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
    "$@" >"$work/log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || [ -n "${QUIET:-}" ] || { cat "$work/log"; echo "($* failed: $status)"; }
  return "$status"
}
packages() { # what dpkg holds, one package a line
  chroot "$root" dpkg-query -W -f '${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n'
}
installed() { chroot "$root" dpkg-query -W -f '${Version}' zirbolat 2>/dev/null || true; }
took() { echo "$(($(date +%s) - $1)) s"; }

# The server, on a port the system chose; it prints the port once it listens. (It keeps no hold
# on apt's cache.)
served=$work/served
mkdir -p "$served"
exec 3< <(exec python3 -u -m http.server --bind 127.0.0.1 --directory "$served" 0 \
  2>"$work/server.log" 8>&-)
read -r -t 30 -u 3 line || fail "the web server did not start: $(cat "$work/server.log")"
port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' <<<"$line")
[ -n "$port" ] || fail "the web server said: $line"
url=http://127.0.0.1:$port

# Keys made for the run: the repository's, and another one.
new_key() { # FILE: a secret key without a passphrase into FILE
  local home
  home=$(mktemp -d "$work/gnupg.XXXXXX")
  GNUPGHOME=$home gpg --batch --quiet --passphrase '' --quick-gen-key \
    "Zirbolat test $(basename "$1") <test@zirbolat.example.org>" ed25519 sign never
  GNUPGHOME=$home gpg --batch --armor --export-secret-keys >"$1"
  GNUPGHOME=$home gpgconf --kill all
  GNUPGHOME=$home gpgconf --remove-socketdir 2>/dev/null || true
  rm -rf "$home"
}
new_key "$work/key"
new_key "$work/other-key"

# The repository of DEBS (or of a folder of packages the test made), signed with KEY (or
# unsigned), served in place of the one before. Each publication's files are newer than the
# last's, as a web server tells apt (If-Modified-Since).
stamp=0
publish() { # DEBS [KEY]
  rm -rf "$work/next"
  ZIRBOLAT_REPOSITORY_URL=$url ZIRBOLAT_SIGNING_KEY=${2:-} \
    "$here/scripts/build-repo.sh" "$1" "$work/next" >/dev/null 2>"$work/build-repo.log" \
    || fail "build-repo.sh failed: $(cat "$work/build-repo.log")"
  local now
  now=$(date +%s)
  stamp=$((now > stamp ? now : stamp + 1))
  find "$work/next" -exec touch -h -d "@$stamp" {} +
  rm -rf "$served.old"
  mv "$served" "$served.old"
  mv "$work/next" "$served"
}
# Packages made at test time, as a build's would be: DEB again with another version (and its
# control file edited by SED), uncompressed, so that one edit of the same length gives a package
# of the same size.
repack() { # DEB VERSION OUTPUT [SED]
  rm -rf "$work/tree"
  dpkg-deb -R "$1" "$work/tree"
  sed -i "s/^Version: .*/Version: $2/${4:+;$4}" "$work/tree/DEBIAN/control"
  dpkg-deb -Znone -b "$work/tree" "$3" >/dev/null
}
# A folder of packages as build-deb.sh leaves one: DEB... with a .changes that names them for
# SUITE, a day after the build's.
date=$(($(date -d "$(sed -n 's/^Date: //p' "${first%.deb}.changes")" +%s) + 86400))
folder() { # FOLDER SUITE DEB...
  local folder=$1 suite=$2 deb name
  shift 2
  rm -rf "$folder"
  mkdir -p "$folder"
  for deb; do
    name=$(dpkg-deb -f "$deb" Package)_$(dpkg-deb -f "$deb" Version | sed 's/^[0-9]*://')
    name+=_$(dpkg-deb -f "$deb" Architecture).deb
    cp "$deb" "$folder/$name"
  done
  (cd "$folder"
    echo "Distribution: $suite"
    echo "Date: $(LC_ALL=C date -u -R -d "@$date")"
    echo "Checksums-Sha256:"
    for deb in *.deb; do
      echo " $(sha256sum <"$deb" | cut -d' ' -f1) $(stat -c %s "$deb") $deb"
    done
    echo "Files:"
    for deb in *.deb; do
      echo " $(md5sum <"$deb" | cut -d' ' -f1) $(stat -c %s "$deb") misc optional $deb"
    done
  ) >"$folder.changes"
  mv "$folder.changes" "$folder/$suite.changes"
}

check=setup
publish "$debs" "$work/key"
homepage=$(sed -n 's/^Homepage: *//p' "$here/debian/control")
# README.md's commands: the first block of its section, run as root (sudo is not there).
setup=$(awk '/^### From the apt repository/ { on = 1; next } on && /^#/ { exit }
  on && /^    / { sub(/^    /, ""); print; seen = 1; next } seen && !/^$/ { exit }' \
  "$here/README.md")
[ -n "$setup" ] || fail "README.md shows no commands under \"From the apt repository\""
[[ "$setup" == *"${homepage}apt"* ]] || fail "README.md's commands do not name ${homepage}apt"
{ echo 'set -e'; echo 'sudo() { "$@"; }'; echo "${setup//"${homepage}apt"/$url}"; } \
  >"$root/tmp/setup"
started=$(date +%s)
in_root bash /tmp/setup || fail "README.md's commands failed on $suite ($arch)"
version=$(installed)
expected=$(dpkg-deb -f "$first" Version)
release=$(. "$root/etc/os-release" && echo "$VERSION_ID")
[ "$version" = "$expected" ] && [[ "$version" == *"~deb${release}u1" ]] \
  || fail "on Debian $release ($suite, $arch) apt installed zirbolat ${version:-(none)}," \
    "not $expected"
echo "setup: README.md's commands installed zirbolat $version on $suite ($arch) in" \
  "$(took "$started")"

if [ -n "$next" ]; then
  check=$next
  sed -i "s/\b$suite\b/$next/g" "$root"/etc/apt/sources.list.d/*.sources
  archives "$next"
  started=$(date +%s)
  in_root apt update && in_root apt full-upgrade || fail "the upgrade to $next failed"
  version=$(installed)
  expected=$(dpkg-deb -f "$following" Version)
  release=$(. "$root/etc/os-release" && echo "$VERSION_ID")
  [ "$version" = "$expected" ] && [[ "$version" == *"~deb${release}u1" ]] \
    || fail "after the upgrade to Debian $release ($next) zirbolat is ${version:-(none)}," \
      "not $expected"
  echo "$next: apt full-upgrade from $suite ended with zirbolat $version, Debian $release, in" \
    "$(took "$started")"
  exit 0
fi

upstream=${expected%%~*}
newer=${upstream%.*}.$((${upstream##*.} + 1))~${expected#*~}
repack "$first" "$newer" "$work/newer.deb"
if [ -z "$emulated" ]; then
  check=refused
  # What Debian has newer than the root is installed first: dpkg's status is then the one to keep.
  in_root apt upgrade || fail "apt upgrade failed"
  # The user's apt update and apt upgrade refuse the repository, saying PATTERN (an error, or a
  # warning that the repository was not updated and its index files of before are used), and
  # dpkg's status stays.
  refused() { # WHAT PATTERN
    local what=$1 pattern=$2 before
    before=$(packages)
    QUIET=1 in_root apt update || true
    cp "$work/log" "$work/refused.log"
    QUIET=1 in_root apt upgrade || true
    cat "$work/log" >>"$work/refused.log"
    said=$(grep -E '^(E|W|Error|Warning): ' "$work/refused.log" || true)
    grep -Eq "$pattern" <<<"$said" \
      || { cat "$work/refused.log"; fail "$what: apt did not say /$pattern/"; }
    diff <(echo "$before") <(packages) || fail "$what: dpkg's status changed"
    echo "refused: $what; apt said:"
    sed 's/^/    /' <<<"$said"
  }
  folder "$work/debs" "$suite" "$work/newer.deb"

  publish "$work/debs" "$work/key"
  index=$served/dists/$suite/main/binary-$arch/Packages
  sed -i 's/^Description: simulation/Description: Simulation/' "$index"
  xz -c "$index" >"$index.xz"
  refused "its Packages altered after signing" 'Hash Sum mismatch|unexpected size'

  publish "$work/debs" "$work/other-key"
  refused "its InRelease signed by another key" 'NO_PUBKEY|Missing key'

  publish "$work/debs"
  refused "not signed at all" 'is (no longer|not) signed'

  publish "$work/debs" "$work/key"
  pool=$served/pool/main/z/zirbolat
  repack "$first" "$newer" "$work/swapped.deb" 's/^Description: simulation/Description: Simulation/'
  cp "$work/swapped.deb" "$pool/$(ls "$pool")"
  refused "a .deb swapped for another of the same name and size" 'Hash Sum mismatch'

  # A libc6 above Debian's, from the root's own.
  in_root bash -c 'cd /tmp && apt-get download libc6' || fail "apt-get download libc6 failed"
  libc=$(chroot "$root" dpkg-query -W -f '${Version}' libc6)
  repack "$(ls "$root"/tmp/libc6_*.deb)" "$libc+zirbolat1" "$work/libc6.deb"
  folder "$work/debs" "$suite" "$first" "$work/libc6.deb"
  publish "$work/debs" "$work/key"
  before=$(packages)
  in_root apt update && in_root apt upgrade || fail "apt update and upgrade failed"
  diff <(echo "$before") <(packages) \
    || fail "a libc6 of the repository's ($libc+zirbolat1) replaced Debian's"
  QUIET=1 in_root apt-cache policy libc6
  echo "refused: a libc6 of the repository's above Debian's; apt keeps Debian's:"
  grep -E '^ *(Installed|Candidate):|\+zirbolat1' "$work/log" | sed 's/^ */    /'
fi

check=newer
folder "$work/debs" "$suite" "$work/newer.deb"
publish "$work/debs" "$work/key"
started=$(date +%s)
in_root apt update && in_root apt upgrade || fail "apt update and apt upgrade failed"
version=$(installed)
[ "$version" = "$newer" ] || fail "after apt upgrade zirbolat is ${version:-(none)}, not $newer"
echo "newer: apt update and apt upgrade brought zirbolat $version in $(took "$started")"
