#!/usr/bin/env bash
# Checks that a built executable carries the usual hardening: position-independent, full RELRO
# (read-only relocations, bound at start), a stack protector, and sources compiled with
# _FORTIFY_SOURCE=2 (read from the build's compile commands, since a program that makes no
# fortifiable call shows no trace of it in the binary).
set -euo pipefail
binary=$1 commands=$2
fail() { echo "not hardened: $*"; exit 1; }
# Each read whole before it is searched: a search that stops at its first match must not fail the
# reader it stops.
header=$(readelf -h "$binary") segments=$(readelf -lW "$binary") dynamic=$(readelf -dW "$binary")
symbols=$(readelf -sW --dyn-syms "$binary")
grep -q 'Type:.*DYN' <<<"$header" || fail "not a position-independent executable"
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO segment"
grep -Eq 'FLAGS.*(BIND_NOW|NOW)' <<<"$dynamic" || fail "relocations not bound at start"
grep -q __stack_chk_fail <<<"$symbols" || fail "no stack protector"
grep -q -- '-D_FORTIFY_SOURCE=2' "$commands" || fail "not compiled with _FORTIFY_SOURCE=2"
grep -q -- '-fstack-protector-strong' "$commands" || fail "not compiled with -fstack-protector-strong"
echo "hardened: PIE, full RELRO, stack protector, _FORTIFY_SOURCE=2"
