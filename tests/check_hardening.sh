#!/usr/bin/env bash
# Checks that a built executable carries the usual hardening: position-independent, full RELRO
# (read-only relocations, bound at start), a stack protector, and sources compiled with
# _FORTIFY_SOURCE=2 (read from the build's compile commands, since a program that makes no
# fortifiable call shows no trace of it in the binary).
set -u
binary=$1 commands=$2
fail() { echo "not hardened: $*"; exit 1; }
readelf -h "$binary" | grep -q 'Type:.*DYN' || fail "not a position-independent executable"
readelf -lW "$binary" | grep -q GNU_RELRO || fail "no RELRO segment"
readelf -dW "$binary" | grep -Eq 'FLAGS.*(BIND_NOW|NOW)' || fail "relocations not bound at start"
readelf -sW --dyn-syms "$binary" | grep -q __stack_chk_fail || fail "no stack protector"
grep -q -- '-D_FORTIFY_SOURCE=2' "$commands" || fail "not compiled with _FORTIFY_SOURCE=2"
grep -q -- '-fstack-protector-strong' "$commands" || fail "not compiled with -fstack-protector-strong"
echo "hardened: PIE, full RELRO, stack protector, _FORTIFY_SOURCE=2"
