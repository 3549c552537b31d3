#!/usr/bin/env bash
# deb_hardening_test.sh DEB BUILD_LOG: the program as the Debian package ships it carries the
# hardening that Debian's build flags ask for (hardening-check: position independence, a stack
# protector, fortified calls, full RELRO), and every compiler and linker call of its build was
# given those flags (blhc, on the package's build log). Control-flow, branch and stack-clash
# protection are Debian 13's additions to the flags (and to its checkers); the package is built
# with Debian 12's, which do not have them.
set -euo pipefail
deb=$1 log=$2
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
not_required=(--nocfprotection)
help=$(hardening-check --help 2>&1 || true)
if grep -q -- --nobranchprotection <<<"$help"; then not_required+=(--nobranchprotection); fi
hardening-check "${not_required[@]}" "$unpacked/usr/bin/zirbolat"
blhc --all --ignore-flag -fstack-clash-protection --ignore-flag -fcf-protection "$log"
echo "hardened, and built with every hardening flag"
