#!/usr/bin/env bash
# windows_setup_test.sh SETUP ARCHIVE VERSION PUBLISHER: in a fresh Wine prefix, the Windows setup installs silently
# into Program Files\Zirbolat every file of the release (the portable zip's), a Start-menu shortcut to the
# installed program and one uninstall entry with name, version, publisher and icon; a setup of a
# higher version, made from the same release, replaces it and leaves one entry; a silent
# uninstall leaves no file, shortcut or registry key of it.
set -euo pipefail
setup=$(realpath "$1") archive=$(realpath "$2") version=$3 publisher=$4
newer=${version%.*}.$((${version##*.} + 1))
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/common.sh"
export WINEPREFIX=$work/prefix "${wine_environment[@]}"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
release=$work/release
mkdir "$release" && unzip -q "$archive" -d "$release"
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

wine wineboot --init >/dev/null 2>&1 || fail "no Wine prefix"
installed="$WINEPREFIX/drive_c/Program Files/Zirbolat"
entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' \
    | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Zirbolat$/ { print key }'
}
value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
shortcuts() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -iname 'Zirbolat.lnk'; }

check_installed() { # VERSION
  wine msiexec /i "$2" /qn || fail "the setup of $1 ended with $?"
  diff <(cd "$release" && find . -type f | LC_ALL=C sort) \
       <(cd "$installed" 2>/dev/null && find . -type f | LC_ALL=C sort) \
    || fail "Program Files\\Zirbolat does not hold exactly the release's files"
  cmp -s "$release/zirbolat.exe" "$installed/zirbolat.exe" || fail "zirbolat.exe differs from the release's"
  [ "$(shortcuts | wc -l)" -eq 1 ] || fail "not one Start-menu shortcut: $(shortcuts)"
  grep -aq 'C:\\Program Files\\Zirbolat\\zirbolat.exe' "$(shortcuts)" \
    || fail "the shortcut does not point at the installed program"
  mapfile -t keys < <(entries)
  [ "${#keys[@]}" -eq 1 ] || fail "${#keys[@]} uninstall entries for Zirbolat"
  [ "$(value "${keys[0]}" DisplayVersion)" = "$1" ] || fail "the entry's version is not $1"
  [ "$(value "${keys[0]}" Publisher)" = "$publisher" ] || fail "the entry names no publisher"
  [[ "$(value "${keys[0]}" DisplayIcon)" == *zirbolat.exe* ]] || fail "the entry has no icon"
  echo "$1 installed: $(cd "$installed" && find . -type f | wc -l) files, shortcut, one uninstall entry"
}

check_installed "$version" "$setup"
"$here/../../packaging/windows/make-msi.sh" "$release" "$newer" "$work/newer.msi" "$publisher" \
  "$("$here/../../scripts/changelog.sh" epoch)" 2>/dev/null
check_installed "$newer" "$work/newer.msi"

wine msiexec /x "$work/newer.msi" /qn || fail "the uninstall ended with $?"
[ ! -e "$installed" ] || fail "left after uninstall: $(find "$installed")"
[ -z "$(shortcuts)" ] || fail "the shortcut is left after uninstall"
[ -z "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null \
       | grep -i zirbolat)" ] || fail "the uninstall entry is left"
! wine reg query 'HKLM\Software\Zirbolat' >/dev/null 2>&1 || fail "HKLM\\Software\\Zirbolat is left"
echo "uninstalled: no file, shortcut or key left"
