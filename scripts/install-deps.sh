#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running Zirbolat need, and with "all" (the
# default) also what testing, measuring and packaging it need: its tests on X11 and Wayland, the
# Debian package's checks and the Windows cross build with Wine to run it.
#
#     scripts/install-deps.sh run    building the program and running it (or its headless demo)
#     scripts/install-deps.sh [all]  everything the test command uses
#
# Idempotent: installs only what is missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
  # The program, and the Wayland platform plugin for Wayland sessions.
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev
  fonts-liberation2
  # The headless demo, and the real-window tests on X11.
  xvfb openbox libx11-dev libxtst-dev
)
if [ "${1:-all}" = all ]; then
  packages+=(
    # Real-window tests on Wayland; window properties; what screen readers see (a session bus
    # with the accessibility bus, and its client library).
    x11-utils sway wayvnc
    dbus-daemon at-spi2-core libatspi2.0-dev
    # Static checks, benchmarks, installation checks.
    clang-tidy libbenchmark-dev desktop-file-utils
    # The Debian package's checks, and a bare Debian root to install it into.
    lintian appstream mmdebstrap
    # The Windows build: mingw-w64 (posix threads), Qt's sources, Wine, resource, archive and
    # installer tools.
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 ccache wixl
    wine wine64 icoutils zip unzip
  )
elif [ "$1" != run ]; then
  echo "usage: $0 [run|all]" >&2
  exit 2
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
