#!/usr/bin/env bash
# Cross-builds Qt's base module for 64-bit Windows with mingw-w64, from Debian's own source package
# of qt6-base at the version of the host tools, into a cache outside the work tree. Builds only
# when the cache is missing; prints the Qt prefix on its last line. Takes about 20 minutes on two
# cores the first time.
#
#     scripts/build-qt-windows.sh            build if missing, print the prefix
#     scripts/build-qt-windows.sh --prefix   print the prefix only
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)"
[ -n "$version" ] || { "$here/scripts/install-deps.sh"; version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"; }
upstream="${version%%+*}"

# Widgets, dialogs and formats the program never shows; leaving them out makes the libraries a
# third smaller. The input dialog stays: the Vista style includes its header unconditionally.
unused_features=(calendarwidget colordialog fontdialog filedialog wizard mdiarea dockwidget
  graphicsview undoview undocommand undostack undogroup columnview datawidgetmapper lcdnumber dial
  splashscreen keysequenceedit syntaxhighlighter systemtrayicon fontcombobox progressdialog
  errormessage movie pdf textodfwriter textmarkdownreader textmarkdownwriter jalalicalendar
  islamiccivilcalendar sessionmanager)
options=(-release -shared -strip -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-feature-vulkan
  -no-feature-sql -no-feature-network -no-feature-tabletevent -no-feature-concurrent
  -no-feature-xml -no-feature-printsupport -no-feature-direct2d -no-freetype -no-libjpeg
  -no-gif -no-ico -qt-zlib -qt-libpng -qt-harfbuzz -qt-pcre -qt-doubleconversion
  -optimize-size "${unused_features[@]/#/-no-feature-}")
# The cache is named by the Qt version, the target and the options it was configured with.
tag="$(printf '%s\n' "$version" "${options[@]}" | cat - "$here/cmake/mingw-w64-x86_64.cmake" \
  | sha256sum | cut -c1-12)"
cache="${ZIRBOLAT_CACHE:-/var/cache/zirbolat}"
prefix="$cache/qt-$upstream-win64-mingw-$tag"

if [ "${1:-}" = --prefix ]; then echo "$prefix"; exit 0; fi
"$here/scripts/install-deps.sh"

# Where the libraries' source is, for the licence note that ships with them.
describe_source() {
  cat >"$prefix/SOURCE.txt" <<END
Debian's source package qt6-base, version $version
(https://snapshot.debian.org/package/qt6-base/$version/, or
"apt-get source qt6-base=$version" on Debian 12), configured with
$(fold -s -w 76 <<<"${options[*]}" | sed 's/ *$//; s/^/  /')
and changed in one line: in src/plugins/platforms/windows/qwindowsintegration.cpp
the DirectWrite font database is used only where Direct2D is built
("#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)"), as Qt 6.4 fails to link
otherwise.
END
}
# A finished cache is used at once; a build that was cut short leaves no mark and is started
# again.
finished() {
  [ -f "$prefix/.complete" ] || return 1
  [ -f "$prefix/SOURCE.txt" ] || describe_source
  echo "$prefix"
}
finished && exit 0

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9 # one build at a time; a second caller waits and then finds the cache
finished && exit 0
rm -rf "$prefix"

echo "Building Qt $upstream for Windows into $prefix (about 20 minutes)." >&2
work="$cache/build-$tag"
mkdir -p "$work"

# Debian's source package through a private sources list: the system's apt setup is untouched.
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/sources.list.d/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$work/apt/sources.list.d/system.list" || true
fi
apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
  -o "Dir::State::Lists=$work/apt/lists")
source_dir="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)"
if [ -z "$source_dir" ]; then
  apt-get "${apt_private[@]}" -qq update
  (cd "$work" && apt-get "${apt_private[@]}" -qq source --only-source "qt6-base=$version" >/dev/null)
  source_dir="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)"
fi
# Qt 6.4's Windows platform plugin uses the DirectWrite font database, which Qt Gui builds only
# with Direct2D; without Direct2D the plugin keeps to the GDI font database.
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  "$source_dir/src/plugins/platforms/windows/qwindowsintegration.cpp"

# The toolchain file is kept with the installed Qt, whose own toolchain file loads it.
# A build that failed is kept, and taken up where it stopped when started again (ccache keeps what
# was compiled).
mkdir -p "$prefix" "$work/build"
cp "$here/cmake/mingw-w64-x86_64.cmake" "$prefix/"
cd "$work/build"
export CCACHE_DIR="$cache/ccache"
if [ ! -f build.ninja ]; then
  "$source_dir/configure" -prefix "$prefix" "${options[@]}" -- -G Ninja \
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
describe_source
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
