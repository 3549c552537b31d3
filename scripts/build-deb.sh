#!/usr/bin/env bash
# build-deb.sh [OUTPUT]: makes the Debian source package (.dsc and tarball) of this tree's source
# (scripts/source-tarball.sh) and builds from it the binary packages of each Debian release the
# project supports (scripts/common.sh): for this machine's architecture, and cross-built for
# 64-bit ARM (arm64). Each is built in a fresh root of that release that holds only
# build-essential (and the cross compilers) and the package's Build-Depends (made once by
# scripts/make-root.sh), as Debian's build daemons do: nothing of this machine reaches a build.
# Each release's package is built against that release's Qt, and its version names the release,
# as a binary-only upload does: 1.0.0~deb12u1 for Debian 12, 1.0.0~deb13u1 for Debian 13 (so an
# upgrade from 12 to 13 takes the Debian 13 build). Everything goes to OUTPUT (build-deb/ by
# default) with the build logs; their paths are in OUTPUT/artifacts.txt (NAME=PATH lines, the
# binary package's of release SUITE as ZIRBOLAT_DEB_<SUITE>, ZIRBOLAT_DEB_<SUITE>_ARM64 for
# arm64). Prints the binary packages' paths.
#
# The same source gives the same bytes: the times in the source are the changelog's date
# (SOURCE_DATE_EPOCH), its entries sorted and owned by root. ZIRBOLAT_DEB_BUILD_PATH (/build by
# default) is where the roots build; the reproducibility test builds elsewhere. Needs root.
set -euo pipefail
. "$(dirname "$0")/debian-root.sh"
cd "$(dirname "$0")/.."
. scripts/common.sh
output=$(realpath -m "${1:-build-deb}")
build_path=${ZIRBOLAT_DEB_BUILD_PATH:-/build}
./scripts/install-deps.sh roots

# The build roots, made where missing, several at a time.
made=()
for suite in "${debian_suites[@]}"; do
  for profile in build "${cross_architectures[@]/#/build:}"; do
    ./scripts/make-root.sh "$suite" "$profile" >/dev/null &
    made+=($!)
  done
done
for pid in "${made[@]}"; do wait "$pid"; done

name=$(./scripts/changelog.sh name)
version=$(./scripts/changelog.sh version)
rm -rf "$output"
mkdir -p "$output"
./scripts/source-tarball.sh "$output/source.tar"

# Runs the shell script SCRIPT in a fresh root of SUITE made with PROFILE (build, or build:arm64
# for a cross build), in $build_path, with the files
# FILE... there; with this machine's umask, time zone and locale. What it writes to $build_path
# stays until the next call.
in_build_root() { # SUITE PROFILE SCRIPT FILE...
  local suite=$1 profile=$2 script=$3
  shift 3
  close_root
  open_root "$(./scripts/make-root.sh "$suite" "$profile" | tail -1)"
  mkdir -p "$root$build_path"
  cp "$@" "$root$build_path/"
  chroot "$root" env -i HOME=/root PATH=/usr/bin:/bin:/usr/sbin:/sbin LANG="${LANG:-C.UTF-8}" \
    ${LC_ALL:+LC_ALL="$LC_ALL"} ${TZ:+TZ="$TZ"} bash -c "set -e; umask $(umask); cd $build_path; $script"
}

# The source package, made where the first release builds.
in_build_root "${debian_suites[0]}" build '
    tar --extract --same-permissions -f source.tar && rm source.tar
    # The folders that tar made take the umask: the source package must not.
    chmod -R u+rwX,go+rX,go-w '"$name-$version"'
    export SOURCE_DATE_EPOCH=$(cd '"$name-$version"' && dpkg-parsechangelog -S Timestamp)
    dpkg-source --build '"$name-$version"' >source.log 2>&1 || { cat source.log; exit 1; }' \
  "$output/source.tar"
rm "$output/source.tar"
cp "$root$build_path"/*.dsc "$root$build_path"/*.tar.* "$output/"
dsc="$output/${name}_$version.dsc"
{ echo "ZIRBOLAT_DEB_SOURCE=$dsc"; echo "ZIRBOLAT_DEB_SUITES=${debian_suites[*]}" | tr ' ' ';'
  echo "ZIRBOLAT_DEB_CROSS_ARCHITECTURES=${cross_architectures[*]}" | tr ' ' ';'; } \
  >"$output/artifacts.txt"

# Each release's binary packages, from that source package, as Debian's binNMUs are made: a
# binary-only changelog entry that appends the release to the version. One is built for this
# machine's architecture, and one for each of scripts/common.sh's other architectures with the
# release's cross compilers, as Debian builds for another architecture on this one
# (dpkg-buildpackage --host-arch, the cross and nocheck build profiles).
binary_packages() { # SUITE [ARCHITECTURE]
  local suite=$1 arch=${2:-} profile=build cross="" key=${1^^}
  if [ -n "$arch" ]; then
    profile=build:$arch cross="--host-arch $arch -Pcross,nocheck" key=${1^^}_${arch^^}
  fi
  in_build_root "$suite" "$profile" '
    dpkg-source --extract '"${dsc##*/}"' source >/dev/null
    cd source
    . /etc/os-release
    top=$(dpkg-parsechangelog -S Version)
    { echo "'"$name"' ($top~deb${VERSION_ID}u1) $VERSION_CODENAME; urgency=medium, binary-only=yes"
      echo
      echo "  * Built for Debian $VERSION_ID ($VERSION_CODENAME)."
      echo
      echo " -- $(dpkg-parsechangelog -S Maintainer)  $(dpkg-parsechangelog -S Date)"
      echo
      cat debian/changelog; } >changelog.new
    mv changelog.new debian/changelog
    dpkg-buildpackage --build=any '"$cross"' -us -uc >../build.log 2>&1 || { tail -40 ../build.log; exit 1; }' \
    "$dsc" "$output"/*.tar.*
  local built changes architecture binary_version deb log
  built=$(ls "$root$build_path"/*.changes)
  changes=$(basename "$built")
  architecture=${changes##*_}
  architecture=${architecture%.changes}
  log=$output/build-$suite${arch:+-$arch}.log
  cp "$root$build_path"/*.deb "$root$build_path"/*.buildinfo "$built" "$output/"
  cp "$root$build_path/build.log" "$log"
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
  binary_packages "$suite"
  for arch in "${cross_architectures[@]}"; do binary_packages "$suite" "$arch"; done
done
close_root
