#!/usr/bin/env bash
# Cross-builds Qt's base module for 64-bit Windows with mingw-w64, from Debian's own source package
# of qt6-base at the version of the host tools, into a cache outside the work tree. Builds only
# when the cache is missing; prints the Qt prefix on its last line. Takes about 15 minutes on
# two cores the first time. Runs on the Debian release of scripts/common.sh
# (scripts/build-windows.sh sees to it). Debian ships Qt only for its own architectures, and no
# tool of Debian's builds it for Windows: this script does.
#
#     scripts/build-qt-windows.sh            build if missing, print the prefix
#     scripts/build-qt-windows.sh --prefix   print the prefix only
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/common.sh"

version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)"
[ -n "$version" ] || { "$here/scripts/install-deps.sh" windows; version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"; }
upstream="${version%%+*}"

# Widgets, dialogs and formats the program never shows; leaving them out makes the libraries a
# third smaller. The input dialog stays: the Vista style includes its header unconditionally.
unused_features=(calendarwidget colordialog fontdialog filedialog wizard mdiarea dockwidget
  graphicsview undoview undocommand undostack undogroup columnview datawidgetmapper lcdnumber dial
  splashscreen keysequenceedit syntaxhighlighter systemtrayicon fontcombobox progressdialog
  errormessage movie pdf textodfwriter textmarkdownreader textmarkdownwriter jalalicalendar
  islamiccivilcalendar sessionmanager)
# Of the platform plugins, Direct2D is left out (a second copy of the Windows plugin the release
# does not ship), and FreeType (the release draws text with DirectWrite; -no-freetype only keeps
# the system's FreeType out, which Windows has none of); the sources are compiled in batches (a
# unity build), which halves the steps.
options=(-release -shared -strip -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-feature-vulkan
  -no-feature-sql -no-feature-network -no-feature-tabletevent -no-feature-concurrent
  -no-feature-xml -no-feature-printsupport -no-feature-testlib -no-feature-freetype -no-libjpeg
  -no-gif -no-ico -qt-zlib -qt-libpng -qt-harfbuzz -qt-pcre -qt-doubleconversion
  -no-feature-direct2d1_1 -optimize-size -unity-build "${unused_features[@]/#/-no-feature-}")
# The same source gives the same libraries wherever and whenever it is built: no build path in
# them (__FILE__ in Qt's messages: WORK stands for the build's work folder), no link time in
# their export tables, and the MIME database compressed by gzip -n (CMake's own gzip writes the
# time of the build into it).
reproducible=(-DQT_AVOID_CMAKE_ARCHIVING_API=ON "-DCMAKE_C_FLAGS=-ffile-prefix-map=WORK/="
  "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=WORK/=" "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp"
  "-DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-insert-timestamp" "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp")
# Qt's Windows 11 style needs QGraphicsView, left out above: it goes, and the modern Windows style
# plugin holds the Vista style alone, which has the system's theme draw the controls on Windows 10
# and 11 alike.
# Each change to Qt's source is a patch of its own (packaging/windows/qt-*.patch), applied in the
# order of their names.
patch_files=("$here"/packaging/windows/qt-*.patch)
# The cache is named by the Qt version, the target, the options it was configured with and the
# change to its source.
tag="$(printf '%s\n' "$version" "${options[@]}" "${reproducible[@]}" \
  | cat - "$here/cmake/mingw-w64-x86_64.cmake" "${patch_files[@]}" | sha256sum | cut -c1-12)"
cache=$zirbolat_cache
prefix="$cache/qt-$upstream-win64-mingw-$tag"

if [ "${1:-}" = --prefix ]; then echo "$prefix"; exit 0; fi
"$here/scripts/install-deps.sh" windows

# The source package exactly as built (.dsc and its tarballs) is kept with the libraries, for the
# release's source archive, as are Qt's attribution files of that source (qt_attribution.json with
# the licence files they name), from which the release's notices are made.
fetch_source() { # FOLDER: downloads the source package into FOLDER, through a private sources list
  local apt="$1.apt"
  rm -rf "$1" "$apt"
  mkdir -p "$1" "$apt/sources.list.d" "$apt/lists/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$apt/sources.list.d/system.list" || true
  fi
  local private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists")
  apt-get "${private[@]}" -qq update
  (cd "$1" && apt-get "${private[@]}" -qq source --download-only --only-source "qt6-base=$version" >/dev/null)
  rm -rf "$apt"
}
unpack_source() { # SOURCE TARGET: the source tree as built: Debian's patches and ours applied
  dpkg-source --no-copy -x "$(ls "$1"/*.dsc)" "$2" >/dev/null
  local patch_file
  for patch_file in "${patch_files[@]}"; do patch -d "$2" -p1 -s <"$patch_file"; done
}
keep_attributions() { # TREE: copies its attribution files and the licence files they name
  rm -rf "$prefix/attributions" "$prefix/attributions.part"
  mkdir -p "$prefix/attributions.part"
  (cd "$1" && find . -name qt_attribution.json -print0 \
    | xargs -0 python3 "$here/packaging/windows/qt-notices.py" --files-named \
    | sort -u | tar -cf - --files-from=-) | tar -xf - -C "$prefix/attributions.part"
  mv "$prefix/attributions.part" "$prefix/attributions"
}
# Where the libraries' source is, for the licence note that ships with them.
describe_source() {
  cat >"$prefix/SOURCE.txt" <<END
Debian's source package qt6-base, version $version
(in source/ of the archive of sources beside this release; also at
https://snapshot.debian.org/package/qt6-base/$version/), configured with
$(fold -s -w 76 <<<"${options[*]}" | sed 's/ *$//; s/^/  /')
with these CMake settings (WORK being the folder it was built in)
$(printf '  %s\n' "${reproducible[@]}")
and changed by these patches:
$(for patch_file in "${patch_files[@]}"; do printf '\n'; cat "$patch_file"; done)
END
}
# A finished cache is used at once; a build that was cut short leaves no mark and is started
# again.
finished() {
  [ -f "$prefix/.complete" ] && [ -f "$prefix/source/.complete" ] && [ -d "$prefix/attributions" ] \
    || return 1
  echo "$prefix"
}
finished && exit 0

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9 # one build at a time; a second caller waits and then finds the cache
finished && exit 0
rm -rf "$prefix"

echo "Building Qt $upstream for Windows into $prefix (about 15 minutes on two cores)." >&2
work="$cache/qt-$upstream-build-$tag"
mkdir -p "$work"

source_dir="$work/qt6-base"
if [ ! -d "$source_dir" ]; then
  [ -f "$work/source/.complete" ] || { fetch_source "$work/source"; touch "$work/source/.complete"; }
  rm -rf "$source_dir.part"
  unpack_source "$work/source" "$source_dir.part"
  mv "$source_dir.part" "$source_dir"
fi

# The toolchain file is kept with the installed Qt, whose own toolchain file loads it.
# A build that failed is kept, and taken up where it stopped when started again (ccache keeps what
# was compiled).
mkdir -p "$prefix" "$work/build"
cp "$here/cmake/mingw-w64-x86_64.cmake" "$prefix/"
cd "$work/build"
# Paths below the work folder are hashed relative to it, so that a build with other options
# finds what an earlier one compiled alike.
export CCACHE_DIR="$cache/ccache" CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=1
if [ ! -f build.ninja ]; then
  "$source_dir/configure" -prefix "$prefix" "${options[@]}" -- -G Ninja "${reproducible[@]//WORK/$work}" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/configure.log" 2>&1 \
    || { tail -40 "$work/configure.log" >&2; rm -f build.ninja; exit 1; }
fi
if ! cmake --build . --parallel "$(nproc)" -- -k 0 >"$work/build.log" 2>&1; then
  grep -A25 '^FAILED:' "$work/build.log" | grep -v 'warning:\|note:' | head -80 >&2
  echo "The Qt build failed; its log is $work/build.log" >&2
  exit 1
fi
cmake --install . >/dev/null
mv "$work/source" "$prefix/source"
keep_attributions "$source_dir"
describe_source
touch "$prefix/.complete"
rm -rf "$work"
# Builds of this Qt version with other options, finished or not, are never used again.
find "$cache" -maxdepth 1 -name "qt-$upstream-*" ! -name "$(basename "$prefix")" -exec rm -rf {} +
echo "$prefix"
