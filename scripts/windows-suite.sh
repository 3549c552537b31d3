# Sourced by the scripts that build and test the Windows release: the Debian release whose
# MinGW-w64 (GCC 14), Qt host tools (Qt 6.8) and Wine (10) build and run it. Where this machine
# runs another release, that happens in a root of it (scripts/in-root.sh).
windows_suite=trixie
