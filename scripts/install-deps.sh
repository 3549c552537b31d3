#!/usr/bin/env bash
# Installs the Debian packages (Debian 12 or 13) that building and running Zirbolat need, and for
# the larger profiles what testing, measuring and packaging it need.
#
#     scripts/install-deps.sh run    building the program and running it (or its headless demo)
#     scripts/install-deps.sh roots  making Debian roots (scripts/make-root.sh), and nothing else
#     scripts/install-deps.sh repository  making the apt repository of the Debian packages and
#                                    signing it (scripts/build-repo.sh), and nothing else
#     scripts/install-deps.sh source  configuring the source with its defaults and building the
#                                    program, and nothing else: none of Debian's packaging tools
#                                    (dpkg-dev), as on a system that is not Debian
#     scripts/install-deps.sh linux  the tests on this release: headless, on X11, what a screen
#                                    reader reads, the static and packaging checks
#     scripts/install-deps.sh windows  the linux profile, and the Windows release's cross build
#                                    (MinGW-w64, Qt's sources, installer tools), its signing, and
#                                    Wine to test it
#     scripts/install-deps.sh [all]  what the test command uses on this machine: the linux
#                                    profile, Wayland, the Debian roots and the apt repository (the
#                                    Windows release is built and tested in a root of its own)
#
#     scripts/install-deps.sh --list PROFILE [SUITE]  prints the profile's packages on SUITE (by
#                                    default this machine's release), one a line, and installs
#                                    nothing: what names a root made with that profile
#
# Idempotent: installs only what is missing. Needs root (or sudo) when something is missing.
set -euo pipefail

list=""
[ "${1:-}" != --list ] || { list=1; shift; }
profile=${1:-all}
case "$profile" in run | roots | repository | source | linux | windows | all) ;;
  *) echo "usage: $0 [--list] [run|roots|repository|source|linux|windows|all] [SUITE]" >&2; exit 2 ;;
esac
VERSION_CODENAME=${2:-$(. /etc/os-release && echo "$VERSION_CODENAME")}

packages=()
if [ "$profile" != roots ] && [ "$profile" != repository ] && [ "$profile" != source ]; then
  packages+=(
    # The program, and the Wayland platform plugin for Wayland sessions.
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev
    # The headless demo, and the real-window tests on X11.
    xvfb openbox libx11-dev libxtst-dev
  )
  # Liberation 2 stands in for Arial; Debian 13 has it as fonts-liberation, 12 as
  # fonts-liberation2.
  case "$VERSION_CODENAME" in
    bookworm) packages+=(fonts-liberation2) ;;
    *) packages+=(fonts-liberation) ;;
  esac
fi
if [ "$profile" = linux ] || [ "$profile" = windows ] || [ "$profile" = all ]; then
  packages+=(
    # Window properties; what screen readers see (a session bus with the accessibility bus, and
    # its client library) and what one says (Orca, speaking into a silent sound server).
    x11-utils dbus-daemon at-spi2-core libatspi2.0-dev
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng pulseaudio
    # Static checks, benchmarks, installation checks, the Debian package's checks (its
    # hardening: hardening-check from devscripts, blhc; what differs between two builds:
    # diffoscope).
    clang-tidy libbenchmark-dev desktop-file-utils appstream lintian devscripts blhc
    diffoscope-minimal
  )
fi
if [ "$profile" = all ]; then
  # Real-window tests on Wayland (the compositor, its VNC server and a client library); a
  # compiler cache for the test command's builds; what lets Qt start processes in an emulated
  # root (tests/release/without_pidfd.cpp).
  packages+=(sway wayvnc libvncserver-dev ccache libseccomp-dev)
fi
if [ "$profile" = all ] || [ "$profile" = roots ]; then
  # The Debian roots to build, test and install the package in; arm64 roots run through
  # qemu-user, registered with binfmt_misc. The binary packages are built by sbuild in its unshare
  # mode, which maps the ids of its user namespace through newuidmap (uidmap). On Debian 12,
  # installing sbuild may bring a newer apt or passwd from the security archive with it.
  packages+=(mmdebstrap arch-test qemu-user-static binfmt-support sbuild uidmap)
fi
if [ "$profile" = all ] || [ "$profile" = repository ]; then
  # The apt repository's indexes (apt-ftparchive), its signatures and their check.
  packages+=(apt-utils gpg gpg-agent gpgv)
fi
if [ "$profile" = all ]; then
  # The web server that serves the repository to apt in a root (tests/release/apt_repository_test.sh).
  packages+=(python3)
fi
if [ "$profile" = all ] || [ "$profile" = roots ]; then
  # The packages' autopkgtests run through autopkgtest's unshare server (which maps ids as sbuild
  # does), in a root of their release; piuparts installs and purges them in a bare one.
  packages+=(autopkgtest piuparts)
fi
if [ "$profile" = source ]; then
  # A compiler without build-essential, which brings dpkg-dev.
  packages+=(cmake ninja-build g++ qt6-base-dev)
fi
if [ "$profile" = windows ]; then
  packages+=(
    # The Windows build: mingw-w64 (posix threads), Qt's sources, Wine, resource, archive and
    # installer tools; the tracked files for the release's source archive.
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev ccache wixl
    wine wine64 icoutils zip unzip git
    # The font library that makes the Wine prefix's Arial from Liberation Sans.
    python3-fonttools
    # Signing the release (scripts/sign-windows.sh): Authenticode, and the OpenPGP signature of
    # its SHA256SUMS; the tests' throwaway certificates.
    osslsigncode gpg gpg-agent openssl
  )
fi

if [ -n "$list" ]; then
  printf '%s\n' "${packages[@]}" | sort
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The unshare modes map the ids of their user namespace to subordinate ids of the calling user:
# for root, where it has none, a range above every other account's.
if [[ " ${packages[*]} " == *" uidmap "* ]]; then
  for ids in uid gid; do
    grep -qs '^root:' "/etc/sub$ids" && continue
    start=$(cat /etc/subuid /etc/subgid 2>/dev/null \
      | awk -F: '$2 + $3 > end { end = $2 + $3 } END { print (end > 100000 ? end : 100000) }')
    $sudo usermod --add-sub${ids}s "$start-$((start + 65535))" root
  done
fi
# Where no init system registered qemu-user with binfmt_misc at installation (a container, a
# machine not booted since), binfmt-support does it now.
if [[ " ${packages[*]} " == *" binfmt-support "* ]] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
  $sudo update-binfmts --enable qemu-aarch64 2>/dev/null || true
fi
