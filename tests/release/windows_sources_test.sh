#!/usr/bin/env bash
# windows_sources_test.sh SOURCES ZIP: the release's archive of sources is the corresponding
# source of the Qt libraries in the zip: its Debian source package unpacks and checks
# (dpkg-source -x), it is the package the cached Qt was built from, the patches in the program's
# source apply to it, the program's build script in the archive names the same Qt build (whose
# cache is named by the Qt version, the configure options, the toolchain and the patches), the
# features those options leave out are out of that Qt, and the zip's licences\Qt.txt names the
# archive and the same version, options and patches.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
sources=$(realpath "$1") zip=$(realpath "$2")
qt=$("$here/scripts/build-qt-windows.sh" --prefix)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tar -xf "$sources" -C "$work"
top="$work/$(basename "$sources" .tar)"
[ -d "$top" ] || fail "no $(basename "$top")/ in the archive"
echo "contents:"
(cd "$work" && find . -type f | LC_ALL=C sort | sed 's|^\./|    |')

cd "$top/qt6-base"
dsc=$(ls ./*.dsc)
dpkg-source --no-copy -x "$dsc" "$work/qt" >/dev/null || fail "dpkg-source -x $dsc failed"
cmp -s "$dsc" "$qt/source/$(basename "$dsc")" || fail "$(basename "$dsc") is not the one $qt was built from"

mkdir "$work/program"
tar -xf "$top"/zirbolat-*.tar -C "$work/program"
program=$(ls -d "$work"/program/zirbolat-*)
patch_files=("$program"/packaging/windows/qt-*.patch)
[ -f "${patch_files[0]}" ] || fail "the program's source holds no patch of Qt"
for patch_file in "${patch_files[@]}"; do
  patch -d "$work/qt" -p1 -s <"$patch_file" >/dev/null \
    || fail "$(basename "$patch_file") does not apply to the Qt source"
done
archived_prefix=$("$program/scripts/build-qt-windows.sh" --prefix)
[ "$archived_prefix" = "$qt" ] \
  || fail "the archived build script names $archived_prefix, the release was built with $qt"

cmp -s "$top/qt6-base/BUILD.txt" "$qt/SOURCE.txt" || fail "BUILD.txt is not the build's SOURCE.txt"
for patch_file in "${patch_files[@]}"; do
  grep -qF -- "$(cat "$patch_file")" "$top/qt6-base/BUILD.txt" \
    || fail "BUILD.txt lacks $(basename "$patch_file")"
done
disabled=$(sed -n 's/^QT\.[a-z_]*\.disabled_features = //p; s/^QT_DISABLED_FEATURES = //p' \
  "$qt"/mkspecs/modules/qt_lib_*.pri "$qt"/mkspecs/qconfig.pri | tr ' ' '\n' | sort -u)
options=$(tr -s ' \n' '\n\n' <"$top/qt6-base/BUILD.txt" | grep -E '^-no-feature-' || true)
[ -n "$options" ] || fail "BUILD.txt names no configure option"
for option in $options; do
  grep -qx "${option#-no-feature-}" <<<"$disabled" || fail "$option, yet ${option#-no-feature-} is in the Qt build"
done

qt_txt=$(unzip -p "$zip" licenses/Qt.txt | tr -d '\r')
grep -qF "$(basename "$sources")" <<<"$qt_txt" || fail "licenses\\Qt.txt does not name $(basename "$sources")"
grep -qF -- "$(sed -n 1p "$top/qt6-base/BUILD.txt")" <<<"$qt_txt" || fail "licenses\\Qt.txt names another Qt source"
echo "the Qt source unpacks, is the one built, and its patch, options and scripts are those used"
