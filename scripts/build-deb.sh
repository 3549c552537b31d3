#!/usr/bin/env bash
# build-deb.sh [OUTPUT]: makes the Debian source package (.dsc and tarball) of this tree's source
# (scripts/source-tarball.sh) and builds from it the binary packages of each Debian release the
# project supports (scripts/common.sh): for this machine's architecture, and cross-built for
# 64-bit ARM (arm64). As Debian's build daemons build, sbuild builds each in its unshare mode, in
# a fresh root of that release (made once by scripts/build-root.sh) into which it installs only the
# package's Build-Depends (and for a cross build the cross compilers): nothing of this machine
# reaches a build. One build at a time, on all of this machine's cores. Each release's package is
# built against that release's Qt, and its version names the release, as a binary-only upload
# does: 1.0.0~deb12u1 for Debian 12, 1.0.0~deb13u1 for Debian 13 (so an upgrade from 12 to 13
# takes the Debian 13 build). Everything goes to OUTPUT (build-deb/ by default) with sbuild's
# build logs; their paths are in OUTPUT/artifacts.txt (NAME=PATH lines, the binary package's of
# release SUITE as ZIRBOLAT_DEB_<SUITE>, ZIRBOLAT_DEB_<SUITE>_ARM64 for arm64). Prints the binary
# packages' paths.
#
# The same source gives the same bytes: the times in the source are the changelog's date
# (SOURCE_DATE_EPOCH), its entries sorted and owned by root. ZIRBOLAT_DEB_BUILD_PATH (by default
# sbuild's own, /build/<name>-XXXXXX) is where the packages build; the reproducibility test builds
# elsewhere. The script runs in namespaces of its own, sbuild's roots on a tmpfs there: however it
# ends, nothing of a build stays running, mounted or on disk. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "needs root for its namespaces and mounts" >&2; exit 77; }
in_own_namespaces ZIRBOLAT_OWN_NAMESPACES "$0" "$@"
output=$(realpath -m "${1:-build-deb}")
build_path=${ZIRBOLAT_DEB_BUILD_PATH:-}
cd "$here"
./scripts/install-deps.sh roots
tmpfs_tmpdir
work=$(mktemp -d)

# The build roots, made where missing.
declare -A tarballs
for suite in "${debian_suites[@]}"; do
  tarballs[$suite]=$(./scripts/build-root.sh "$suite" | tail -1)
done

name=$(./scripts/changelog.sh name)
version=$(./scripts/changelog.sh version)
rm -rf "$output"
mkdir -p "$output"

# sbuild unpacks its roots into TMPDIR, and passes the time zone on to the build as it passes the
# locale (its builds have the umask 022, whoever calls it). A user's ~/.sbuildrc is not read.
cat >"$work/sbuild.conf" <<'END'
$unshare_tmpdir_template = "$ENV{TMPDIR}/tmp.sbuild.XXXXXXXXXX";
use Dpkg::BuildInfo;
$environment_filter = [(map { "^$_\$" } Dpkg::BuildInfo::get_build_env_allowed()), '^TZ$'];
1;
END
mkdir "$work/home"
# Runs sbuild in the root of SUITE with OPTIONS, into FOLDER (its output in FOLDER.log), with this
# machine's locale and time zone and nothing else of its environment.
in_sbuild() { # SUITE FOLDER OPTION... PACKAGE
  local suite=$1 folder=$2
  shift 2
  mkdir "$folder"
  env -i HOME="$work/home" PATH=/usr/bin:/bin:/usr/sbin:/sbin TMPDIR="$TMPDIR" \
    SBUILD_CONFIG="$work/sbuild.conf" LANG="${LANG:-C.UTF-8}" ${LC_ALL:+LC_ALL="$LC_ALL"} \
    ${TZ:+TZ="$TZ"} sbuild --jobs="$(nproc)" --chroot-mode=unshare --chroot="${tarballs[$suite]}" \
    --dist="$suite" --build-dir="$folder" --no-run-lintian --no-run-piuparts --no-run-autopkgtest \
    "$@" >"$folder.log" 2>&1 || { build_failed "$folder"; return 1; }
}
# What a failed build said: sbuild's own output, and the end of the build's log (the package's
# build and its tests), which sbuild keeps in the build folder.
build_failed() { # FOLDER
  tail -20 "$1.log" >&2
  local log
  for log in "$1"/*.build; do [ ! -f "$log" ] || [ -L "$log" ] || tail -80 "$log" >&2; done
}

# The source package, made in the first release's root as a source-only upload is
# (dpkg-buildpackage -S), from the source's files; it needs none of the Build-Depends, and the
# tree, fresh, is not cleaned first. (sbuild packs the tree it is given with this machine's
# dpkg-source first, whose bytes may differ between Debian's releases; the root's packs what that
# unpacks to again.)
./scripts/source-tarball.sh "$work/source.tar"
mkdir "$work/source"
tar -C "$work/source" --extract --same-permissions -f "$work/source.tar"
# The folders that tar made take the umask: the source package must not.
chmod -R u+rwX,go+rX,go-w "$work/source/$name-$version"
in_sbuild "${debian_suites[0]}" "$work/source-package" --source --no-arch-any --no-arch-all \
  --no-clean-source --build-dep-resolver=null --debbuildopts="-d -nc" --no-apt-update \
  --no-apt-distupgrade "$work/source/$name-$version"
cp "$work/source-package"/*.dsc "$work/source-package"/*.tar.* "$output/"
dsc="$output/${name}_$version.dsc"
{ echo "ZIRBOLAT_DEB_SOURCE=$dsc"; echo "ZIRBOLAT_DEB_SUITES=${debian_suites[*]}" | tr ' ' ';'
  echo "ZIRBOLAT_DEB_CROSS_ARCHITECTURES=${cross_architectures[*]}" | tr ' ' ';'; } \
  >"$output/artifacts.txt"

# Each release's binary packages, from that source package, as Debian's binNMUs are made: a
# binary-only changelog entry that appends the release to the version (its number and name as
# its root's os-release gives them). One is built for this machine's architecture, with the
# package's tests, and one for each of scripts/common.sh's other architectures with the release's
# cross compilers, as Debian builds for another architecture on this one (sbuild --host, the cross
# and nocheck build profiles). Each builds into $work/SUITE[-ARCHITECTURE].
binary_packages() { # SUITE [ARCHITECTURE]
  local suite=$1 arch=${2:-} VERSION_ID VERSION_CODENAME entry
  . <(tar --occurrence=1 -xOf "${tarballs[$suite]}" ./usr/lib/os-release \
    | grep -E '^VERSION_(ID|CODENAME)=')
  entry=$(echo "$name ($version~deb${VERSION_ID}u1) $VERSION_CODENAME;" \
      "urgency=medium, binary-only=yes"
    echo
    echo "  * Built for Debian $VERSION_ID ($VERSION_CODENAME)."
    echo
    ./scripts/changelog.sh trailer)
  in_sbuild "$suite" "$work/$suite${arch:+-$arch}" --no-arch-all \
    ${arch:+--host="$arch" --profiles=cross,nocheck} ${build_path:+--build-path="$build_path"} \
    --binNMU-changelog="$entry" "$dsc"
}
for suite in "${debian_suites[@]}"; do
  for arch in "" "${cross_architectures[@]}"; do binary_packages "$suite" $arch; done
done

# What each build gave, into OUTPUT, in order.
collect() { # SUITE [ARCHITECTURE]
  local suite=$1 arch=${2:-} key=${1^^} folder built changes architecture binary_version deb log
  [ -z "$arch" ] || key=${1^^}_${arch^^}
  folder=$work/$suite${arch:+-$arch}
  built=$(ls "$folder"/*.changes)
  changes=$(basename "$built")
  architecture=${changes##*_}
  architecture=${architecture%.changes}
  log=$output/build-$suite${arch:+-$arch}.log
  cp "$folder"/*.deb "$folder"/*.buildinfo "$built" "$output/"
  cp "${built%.changes}.build" "$log"
  binary_version=${changes#"${name}_"}
  binary_version=${binary_version%_*}
  deb="$output/${name}_${binary_version}_$architecture.deb"
  [ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
  cat >>"$output/artifacts.txt" <<END
ZIRBOLAT_DEB_$key=$deb
ZIRBOLAT_DEB_CHANGES_$key=$output/$changes
ZIRBOLAT_DEB_BUILD_LOG_$key=$log
END
  echo "$deb"
}
for suite in "${debian_suites[@]}"; do
  collect "$suite"
  for arch in "${cross_architectures[@]}"; do collect "$suite" "$arch"; done
done
