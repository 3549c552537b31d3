#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Zirbolat need: the program
# (Qt Widgets), its tests on X11 and Wayland, and the Windows cross build with Wine to run it.
# Idempotent: installs only what is missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
  # The program, and the Wayland platform plugin for Wayland sessions.
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev
  fonts-liberation2
  # Real-window tests on X11 and on Wayland.
  xvfb openbox libx11-dev libxtst-dev x11-utils
  sway wayvnc
  # Static checks, benchmarks, installation checks.
  clang-tidy libbenchmark-dev desktop-file-utils
  # The Windows build: mingw-w64 (posix threads), Qt's sources, Wine, resource and archive tools.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev ccache
  wine wine64 icoutils zip unzip
)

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
