#!/usr/bin/env bash
# deb_hardening_test.sh DEB BUILD_LOG: the program as the Debian package ships it carries the
# hardening that Debian's build flags ask for (hardening-check: position independence, a stack
# protector, fortified calls, full RELRO), and every compiler and linker call of its build was
# given those flags (blhc, on the package's build log). Control-flow protection is Debian 13's
# addition to the flags; the package is built with Debian 12's, which do not have it.
set -euo pipefail
deb=$1 log=$2
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
hardening-check --nocfprotection "$unpacked/usr/bin/zirbolat"
blhc --all "$log"
echo "hardened, and built with every hardening flag"
