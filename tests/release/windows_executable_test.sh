#!/usr/bin/env bash
# windows_executable_test.sh ARCHIVE VERSION VENDOR COPYRIGHT: the Windows release holds exactly the program, the Qt
# libraries and plugins it loads and the runtime libraries, none with debug sections, and their
# licences, in at most 8 MiB; zirbolat.exe is a 64-bit Windows GUI program that reads the
# system's GetTickCount64 and carries its icon group MAINICON (six images) and its application
# manifest and its version resource, naming VERSION, VENDOR and COPYRIGHT (years and holder).
set -euo pipefail
archive=$1 version=$2 vendor=$3 copyright=$4
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unzip -q "$archive" -d "$folder"
fail() { echo "FAIL: $*"; exit 1; }

expected="LICENSE.txt
Qt6Core.dll
Qt6Gui.dll
Qt6Widgets.dll
licenses/GPL-3.txt
licenses/LGPL-3.txt
licenses/Qt.txt
licenses/gcc-mingw-w64-x86-64-posix-runtime.txt
licenses/mingw-w64-x86-64-dev.txt
libgcc_s_seh-1.dll
libssp-0.dll
libstdc++-6.dll
libwinpthread-1.dll
platforms/qwindows.dll
styles/qmodernwindowsstyle.dll
zirbolat.exe"
# Besides these, licences\ holds the notices of the code inside Qt's libraries, one file for each
# component (windows_notices_test checks them).
landed=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
listed=$(LC_ALL=C sort <<<"$expected" | LC_ALL=C join - <(echo "$landed"))
others=$(LC_ALL=C join -v 1 <(echo "$landed") <(LC_ALL=C sort <<<"$expected") | grep -v '^licenses/[^/]*\.txt$' || true)
[ "$listed" = "$(LC_ALL=C sort <<<"$expected")" ] && [ -z "$others" ] \
    || { diff <(LC_ALL=C sort <<<"$expected") <(echo "$landed"); fail "the archive holds other files"; }

size=$(stat -c %s "$archive")
[ "$size" -le $((8 * 1024 * 1024)) ] || fail "the archive takes $size bytes, more than 8 MiB"

# Every library and the program without debug information; the licences name Qt's source.
while read -r binary; do
    sections=$(x86_64-w64-mingw32-objdump -h "$folder/$binary") || fail "objdump cannot read $binary"
    ! grep -q ' \.debug_' <<<"$sections" || fail "$binary carries debug sections"
done < <(grep -E '\.(dll|exe)$' <<<"$landed")
grep -q "qt6-base" "$folder/licenses/Qt.txt" || fail "the Qt licence note names no source"
grep -q "Runtime Library Exception" "$folder/licenses/gcc-mingw-w64-x86-64-posix-runtime.txt" \
    || fail "no GCC runtime library exception"

exe=$folder/zirbolat.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || fail "not PE32+"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a Windows GUI program"
grep -Eq 'GetTickCount64' <<<"$headers" || fail "does not import GetTickCount64"

resources=$(wrestool -l "$exe")
grep -Eq -- "--type=14 --name='?MAINICON'? " <<<"$resources" || fail "no icon group MAINICON"
[ "$(grep -c -- '--type=3 ' <<<"$resources")" -eq 6 ] || fail "the icon group does not hold six images"
manifest=$(wrestool -x --raw --type=24 "$exe")
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" \
    || fail "the manifest asks for no common controls 6"
grep -q 'level="asInvoker"' <<<"$manifest" || fail "the manifest asks for no asInvoker level"

# The version resource, as Windows shows it in the file's properties: its strings are UTF-16
# pairs of key and value, each ended by a zero and padded to four bytes.
info=$(wrestool -x --raw --type=16 "$exe" | iconv -c -f UTF-16LE -t UTF-8 | tr '\0' '\n') \
    || fail "no version resource"
value() { awk -v key="$1" 'found && NF { print; exit } $0 ~ key "$" { found = 1 }' <<<"$info"; }
four=$version.0
for expected in "FileVersion=$four" "ProductVersion=$version" "ProductName=Zirbolat" \
    "CompanyName=$vendor" "FileDescription=Zirbolat" \
    "OriginalFilename=zirbolat.exe" "LegalCopyright=Copyright (c) $copyright, MIT licence"; do
    [ "$(value "${expected%%=*}")" = "${expected#*=}" ] \
        || fail "the version resource's ${expected%%=*} is \"$(value "${expected%%=*}")\", not \"${expected#*=}\""
done
echo "zirbolat.exe: PE32+, Windows GUI, GetTickCount64, MAINICON with six images, manifest," \
     "version $four;" \
     "archive: $(wc -l <<<"$landed") files in $size bytes, no debug sections, licences"
