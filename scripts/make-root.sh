#!/usr/bin/env bash
# make-root.sh SUITE [PROFILE][:ARCH] [PACKAGE]: makes a minimal Debian root of SUITE
# (bookworm or trixie) from this system's own apt sources, with the suite changed, as a tarball in a
# cache outside the work tree. Without a profile (or with "apt") it holds apt and nothing else: the
# machine a user installs the Debian package on. With the profile "autopkgtest" it holds what the
# autopkgtests (debian/tests/control) depend on and what autopkgtest needs there, to unpack their
# source (dpkg-dev) and to give apt the package (apt-utils): the root that autopkgtest's unshare
# server unpacks for them (tests/release/deb_autopkgtest.sh), into which apt installs the package
# alone, instead of some 300 packages each run. With another profile, scripts/install-deps.sh
# PROFILE has also run inside it: a machine to build and test on. Makes it only when the cache is
# missing (about one to five minutes); prints the tarball's path on its last line. Needs root.
#
# mmdebstrap makes each root; what this script adds, which no Debian tool does, is the cache: a
# tarball for each release, profile and package list, named by what it holds and made only when
# missing, for sbuild, autopkgtest, piuparts and scripts/in-root.sh to unpack.
#
# ":ARCH" names another architecture than this machine's (arm64) that the root is for: a "checks"
# root then holds that architecture's cross compilers and its Build-Depends through multiarch; any
# other root is of that architecture, its programs run through qemu-user, which binfmt_misc must
# have registered (scripts/install-deps.sh installs and registers it).
#
# The profile "checks:ARCH" makes a root that holds build-essential, ARCH's cross compilers, the
# Build-Depends of debian/control for ARCH, and of ARCH the libraries the real-window autopkgtest
# builds its checks against, and ccache: there those checks are cross-built, to be carried into an
# emulated root. (The packages themselves are built by sbuild, in scripts/build-root.sh's roots.)
#
# Given a Debian PACKAGE (a .deb), an emulated autopkgtest root holds instead what the package
# depends on, what the autopkgtests that run emulated depend on there (scripts/common.sh: not the
# tools that build the real-window checks, which come cross-built), dpkg-dev and apt-utils:
# emulated, apt takes minutes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
suite=$1 profile=${2:-apt} package=${3:-}
# In namespaces of its own, as the roots are entered: mmdebstrap mounts /proc, /sys and /dev in
# the root it makes, and killed there, it left them mounted on this machine.
. "$here/scripts/debian-root.sh"
. "$here/scripts/common.sh"
arch="" name=$profile
if [[ "$profile" == *:* ]]; then
  arch=${profile#*:} profile=${profile%%:*} name=$profile-$arch
fi
tests_depends() { # PATTERN [CONTROL]: the Depends of the autopkgtests whose stanza matches
  # PATTERN, in CONTROL (by default debian/tests/control)
  awk -v RS= -v pattern="$1" '$0 ~ pattern {
      gsub(/\n[ \t]+/, " ")
      n = split($0, field, "\n")
      for (i = 1; i <= n; i++) if (sub(/^Depends:[ \t]*/, "", field[i])) print field[i]
    }' "${2:-$here/debian/tests/control}" | tr ',' '\n'
}
held=""
if [ -n "$package" ] || { [ "$profile" = autopkgtest ] && [ -z "$arch" ]; }; then
  held=$({
    if [ -n "$package" ]; then
      dpkg-deb -f "$package" Depends | tr ',' '\n'
      tests_depends "^Tests: ($(IFS='|'; echo "${emulated_autopkgtests[*]}"))\n" \
        <(emulated_tests_control)
    else
      tests_depends .
    fi
    printf '%s\n' dpkg-dev apt-utils
  } | sed 's/^ *//; s/ *$//' | grep -v -x -e '@' -e '' | paste -s -d,)
fi
[ "$profile" != "" ] || profile=apt
[[ " ${debian_suites[*]} " == *" $suite "* ]] \
  || { echo "usage: $0 SUITE [PROFILE][:ARCH], SUITE one of: ${debian_suites[*]}" >&2; exit 2; }

sources=$(debian_sources "$suite")
# The tarball is named by its sources and by the packages it is made with: the profile's list, or
# the package's build dependencies; a change elsewhere in the scripts does not make it anew.
tag=$({
  echo "$sources"
  case "$profile" in
    apt) ;;
    autopkgtest) echo "$name" ;;
    checks) echo "$name"; cat "$here/debian/control"; tests_depends '^Tests: real-window\n' ;;
    *) echo "$name"; "$here/scripts/install-deps.sh" --list "$profile" "$suite" ;;
  esac
  echo "$held"
} | sha256sum | cut -c1-12)
[ -z "$package" ] || name+=-$(dpkg-deb -f "$package" Package)-depends
options=(--variant=apt)
if [ -n "$arch" ] && [ "$profile" = checks ]; then
  options+=(--architectures="$(dpkg --print-architecture),$arch")
elif [ -n "$arch" ]; then
  options+=(--architectures="$arch")
  [ -f "$zirbolat_cache/$suite-$name-$tag.tar" ] || emulation_registered "$arch" || exit 1
fi
if [ "$profile" = checks ]; then
  options+=(--customize-hook='mkdir -p "$1/tmp/source/debian"'
    --customize-hook="copy-in $here/debian/control /tmp/source/debian"
    --customize-hook="chroot \"\$1\" apt-get install -y -qq --no-install-recommends build-essential${arch:+ crossbuild-essential-$arch}"
    --customize-hook="chroot \"\$1\" apt-get build-dep -y -qq ${arch:+-a $arch -Pcross,nocheck} /tmp/source"
    --customize-hook='rm -rf "$1/tmp/source"; chroot "$1" apt-get clean')
  libraries=$(tests_depends '^Tests: real-window\n' | sed 's/^ *//; s/ *$//' | grep -- '-dev$' \
    | sed "s/\$/:$arch/" | paste -s -d' ')
  options+=(--customize-hook="chroot \"\$1\" apt-get install -y -qq --no-install-recommends $libraries ccache"
    --customize-hook='chroot "$1" apt-get clean')
elif [ "$profile" != apt ] && [ "$profile" != autopkgtest ]; then
  options+=(--customize-hook="copy-in $here/scripts/install-deps.sh /tmp"
    --customize-hook="chroot \"\$1\" /tmp/install-deps.sh $profile"
    --customize-hook='rm -f "$1/tmp/install-deps.sh"; chroot "$1" apt-get clean')
fi
if [ -n "$held" ]; then
  options+=(--customize-hook="chroot \"\$1\" apt-get satisfy -y -qq --no-install-recommends $(printf %q "$held")"
    --customize-hook='chroot "$1" apt-get clean')
fi
cached_root "$suite" "$name" "$tag" "$sources" "${options[@]}"
echo "$root_tarball"
