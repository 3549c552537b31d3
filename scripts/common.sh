# Sourced by the project's scripts and shell tests: the facts they share.

# Runs the calling script again (SCRIPT ARG...) in a mount and PID namespace of its own, as its
# first process, unless the environment variable MARKER says it runs there already: when it ends,
# however it ends (SIGKILL, a time-out), every process it started ends too and every mount it made
# goes with the namespace, as it does when the process that entered it is killed. Needs root.
in_own_namespaces() { # MARKER SCRIPT ARG...
  local marker=$1
  shift
  if [ -z "${!marker:-}" ]; then
    export "$marker=1"
    exec unshare --mount --propagation private --pid --fork --kill-child --mount-proc -- "$@"
  fi
  # The namespace's own /proc lacks binfmt_misc, where qemu-user's registrations are read (they
  # hold for the whole machine): its first process mounts it there again.
  if [ "$$" -eq 1 ] && [ -d /proc/sys/fs/binfmt_misc ] && [ ! -e /proc/sys/fs/binfmt_misc/status ]
  then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  fi
}
# Where long builds (Qt for Windows, the Debian roots, apt's downloads) are kept, outside the
# work tree.
zirbolat_cache=${ZIRBOLAT_CACHE:-/var/cache/zirbolat}
# Mounts a tmpfs on the cache's folder tmp and makes it TMPDIR, in the mount namespace of the
# calling script (in_own_namespaces), unless a script before it in that namespace did: what a tool
# puts there (sbuild, autopkgtest and piuparts the roots they unpack, mmdebstrap the root it makes)
# goes with the namespace, however the script ends. The folder, made once, stays empty. Needs root.
tmpfs_tmpdir() {
  local folder=$zirbolat_cache/tmp
  mkdir -p "$folder"
  mountpoint -q "$folder" || mount -t tmpfs -o mode=1777 zirbolat-tmp "$folder"
  export TMPDIR=$folder
}
# SUITE NAME TAG SOURCES MMDEBSTRAP-OPTION...: the root tarball CACHE/SUITE-NAME-TAG.tar (TAG
# says what it holds) made by mmdebstrap from SOURCES with those options where it is missing, one
# maker at a time (a second waits, then finds it); sets root_tarball. mmdebstrap makes the root
# and its tarball on a tmpfs of the calling script's namespace (tmpfs_tmpdir): however the maker
# ends, nothing of a root it was making stays on disk, but for a kill while the tarball is copied
# into the cache, which leaves that copy for the next maker to remove. The older tarballs of
# SUITE-NAME are removed too. Needs root, in namespaces of the script's own.
cached_root() {
  local suite=$1 name=$2 tag=$3 sources=$4 made
  shift 4
  root_tarball=$zirbolat_cache/$suite-$name-$tag.tar
  mkdir -p "$zirbolat_cache"
  exec 9>"$zirbolat_cache/.root-$suite-$name.lock"
  flock 9
  if [ ! -f "$root_tarball" ]; then
    "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" roots >&2
    echo "Making a Debian $suite root for \"$name\" into $root_tarball." >&2
    tmpfs_tmpdir
    made=$(mktemp)
    # Without the lock's descriptor: with it and two more left open by whoever started us (a
    # ctest run by a ctest leaves 3 and 4), mmdebstrap fails ("apt download failed").
    mmdebstrap --quiet --format=tar "$@" "$suite" "$made" - <<<"$sources" >&2 9>&-
    install -m 644 "$made" "$root_tarball.part"
    rm "$made"
    mv "$root_tarball.part" "$root_tarball"
    find "$zirbolat_cache" -maxdepth 1 -name "$suite-$name-????????????.tar*" \
      ! -name "${root_tarball##*/}" -delete
  fi
  exec 9>&-
}
# Reads what the builtin times prints (a shell's and its children's user and system time, as
# 1m2.5s) and prints their sum in seconds.
times_to_seconds() {
  awk '{ split($1, u, "m"); split($2, s, "m"); t += u[1] * 60 + u[2] + s[1] * 60 + s[2] }
    END { printf "%d\n", t }'
}
# SUITE: this system's apt sources (deb822 or one-line), with its release changed to SUITE: what
# the Debian roots are made from.
debian_sources() {
  local sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || sources=/etc/apt/sources.list
  sed "s/\b$(. /etc/os-release && echo "$VERSION_CODENAME")\b/$1/g" "$sources"
}
# DIR: holds apt's archive cache DIR (made where missing) until the calling script ends. The tests
# that install into roots share one a release, in this run and in any other on the machine, and
# apt refuses at once a cache that another apt has locked: a second test waits for the first.
hold_apt_archives() {
  mkdir -p "$1/partial"
  exec 8>"$1.lock"
  flock 8
}
# The Debian releases the package is built for and tested on; the first builds it.
debian_suites=(bookworm trixie)
# The architectures the packages are cross-built for, beside this machine's own (amd64).
cross_architectures=(arm64)
# The autopkgtests (debian/tests) that run in those architectures' roots, emulated by qemu-user:
# all but the screen reader's, whose Orca, speech and sound would be installed there emulated,
# for what is not the architecture's (Qt's accessibility of the same source).
emulated_autopkgtests=(installed-files real-window)
# What the real-window autopkgtest builds its checks with. Where it runs emulated, its checks come
# cross-built, so neither it nor its root needs these (the compilers, most of what it installs).
checks_build_tools=(build-essential cmake ninja-build)
# The autopkgtests' control file (debian/tests/control) as they run emulated: without those tools
# in their Depends.
emulated_tests_control() {
  awk -v RS= -v ORS='\n\n' -v tools="${checks_build_tools[*]}" '
    BEGIN { n = split(tools, name, " "); for (i = 1; i <= n; i++) tool[name[i]] = 1 }
    {
      gsub(/\n[ \t]+/, " ")
      n = split($0, field, "\n")
      for (i = 1; i <= n; i++) {
        if (sub(/^Depends:[ \t]*/, "", field[i])) {
          m = split(field[i], depends, ",")
          kept = ""
          for (j = 1; j <= m; j++) {
            gsub(/^[ \t]+|[ \t]+$/, "", depends[j])
            if (depends[j] != "" && !(depends[j] in tool)) kept = kept (kept == "" ? "" : ", ") depends[j]
          }
          field[i] = "Depends: " kept
        }
      }
      stanza = field[1]
      for (i = 2; i <= n; i++) stanza = stanza "\n" field[i]
      print stanza
    }' "$(dirname "${BASH_SOURCE[0]}")/../debian/tests/control"
}
# The Debian release whose MinGW-w64 (GCC 14), Qt host tools (Qt 6.8) and Wine (10) build and run
# the Windows release. Where this machine runs another release, that happens in a root of it
# (scripts/in-root.sh).
windows_suite=trixie
# Wine as the tests run it (beside WINEPREFIX), NAME=VALUE each.
mapfile -t wine_environment < <(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/../tools/desktopdriver/wine.env")
# The fingerprint of the first secret key in gpg's GNUPGHOME.
secret_key() {
  gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
# The release's OpenPGP key, with which the scripts sign what is published, is given in the
# environment: ZIRBOLAT_SIGNING_KEY names a file that holds the secret key, without a passphrase
# (imported into a GNUPGHOME of its own, removed afterwards); or ZIRBOLAT_SIGNING_KEY_ID gives the
# key's fingerprint in the caller's gpg (its GNUPGHOME and agent, which may ask for a passphrase).
# release_key prints the key's fingerprint, and nothing when neither is set; given a file, it
# imports it into GNUPGHOME first, which the caller makes a folder of its own.
release_key() {
  if [ -n "${ZIRBOLAT_SIGNING_KEY:-}" ]; then
    gpg --batch --quiet --import "$ZIRBOLAT_SIGNING_KEY"
    local key
    key=$(secret_key)
    [ -n "$key" ] || { echo "$ZIRBOLAT_SIGNING_KEY holds no secret key" >&2; return 1; }
    echo "$key"
  elif [ -n "${ZIRBOLAT_SIGNING_KEY_ID:-}" ]; then
    echo "$ZIRBOLAT_SIGNING_KEY_ID"
  fi
}
# GPG_OPTION...: runs gpg with the release key as the signer; fails, saying so, when neither
# setting is there.
release_key_gpg() { # GPG_OPTION...
  if [ -n "${ZIRBOLAT_SIGNING_KEY:-}" ]; then
    (
      GNUPGHOME=$(mktemp -d)
      export GNUPGHOME
      trap 'gpgconf --kill all 2>/dev/null; rm -rf "$GNUPGHOME"' EXIT
      key=$(release_key) || exit 1
      gpg --batch --yes --local-user "$key" "$@"
    )
  elif [ -n "${ZIRBOLAT_SIGNING_KEY_ID:-}" ]; then
    gpg --yes --local-user "$ZIRBOLAT_SIGNING_KEY_ID" "$@"
  else
    echo "No release key: neither ZIRBOLAT_SIGNING_KEY nor ZIRBOLAT_SIGNING_KEY_ID is set." >&2
    return 1
  fi
}
# The test command's builds compile through ccache where it is installed, into the cache of long
# builds, so that a fresh clone's build takes what an earlier clone compiled. The clone's folder is
# left out of what ccache compares (the test builds' debug information may then name an earlier
# clone's folder; the packages are built without ccache).
use_compiler_cache() {
  command -v ccache >/dev/null || return 0
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache \
    CCACHE_DIR="$zirbolat_cache/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
}
# ARCH: whether programs of ARCH (arm64) run here through qemu-user, also in a root: binfmt_misc
# mounted, with qemu registered for ARCH, enabled, and its interpreter opened at registration
# (the F flag). Says what is missing when not.
emulation_registered() {
  local qemu=qemu-${1/arm64/aarch64} folder=/proc/sys/fs/binfmt_misc
  local cannot="$1 programs cannot run here"
  if [ ! -e "$folder/status" ]; then
    echo "$cannot: binfmt_misc is not mounted at $folder (a kernel without it?)" >&2
  elif [ ! -e "$folder/$qemu" ]; then
    echo "$cannot: binfmt_misc has no $qemu (qemu-user-static and binfmt-support:" \
      "scripts/install-deps.sh)" >&2
  elif ! grep -qx enabled "$folder/$qemu"; then
    echo "$cannot: $qemu is registered with binfmt_misc but disabled" >&2
  elif ! grep -q '^flags:.*F' "$folder/$qemu"; then
    echo "$cannot in a root: $qemu is registered without the F flag" >&2
  else
    return 0
  fi
  return 1
}
