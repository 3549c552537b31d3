# Sourced by the project's scripts and shell tests: the facts they share.

# Where long builds (Qt for Windows, the Debian roots, apt's downloads) are kept, outside the
# work tree.
zirbolat_cache=${ZIRBOLAT_CACHE:-/var/cache/zirbolat}
# The Debian releases the package is built for and tested on; the first builds it.
debian_suites=(bookworm trixie)
# The Debian release whose MinGW-w64 (GCC 14), Qt host tools (Qt 6.8) and Wine (10) build and run
# the Windows release. Where this machine runs another release, that happens in a root of it
# (scripts/in-root.sh).
windows_suite=trixie
# Wine as the tests run it (beside WINEPREFIX): 64-bit, quiet, and without the Mono and Gecko
# installers' prompts.
wine_environment=(WINEARCH=win64 WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
