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
# Wine as the tests run it (beside WINEPREFIX), NAME=VALUE each.
mapfile -t wine_environment < <(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/../tools/desktopdriver/wine.env")
# The test command's builds compile through ccache where it is installed, into the cache of long
# builds, so that a fresh clone's build takes what an earlier clone compiled. The clone's folder is
# left out of what ccache compares (the test builds' debug information may then name an earlier
# clone's folder; the packages are built without ccache).
use_compiler_cache() {
  command -v ccache >/dev/null || return 0
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache \
    CCACHE_DIR="$zirbolat_cache/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
}
