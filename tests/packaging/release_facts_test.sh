#!/usr/bin/env bash
# release_facts_test.sh CMAKE: CMake reads a Debian changelog's top entry
# (cmake/DebianChangelog.cmake, run as a script by CMAKE) as dpkg-parsechangelog reads it for the scripts (scripts/changelog.sh):
# the same name, version, epoch and date, for debian/changelog and for a table of entries whose
# versions and dates the reading must get right, above an older entry that it must not read. What
# it cannot read, it refuses, naming the file and why.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cmake=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
facts=(name version epoch date)

# VERSION|DATE of a top entry; no date, no trailer line.
readable=(
  "1.0.0~deb12u1|Tue, 15 Dec 2026 12:00:00 +0000"   # a build's for Debian 12
  "1.0.0~deb13u1|Fri, 01 Jan 2027 01:30:00 +0200"   # the day before, in UTC
  "2.1.0|Thu, 31 Dec 2026 22:15:00 -0530"           # the day after, in UTC
  "1.0.1|Thu, 29 Feb 2024 23:59:59 +0000"           # a leap day
  "1.0.2|Tue, 29 Feb 2000 08:09:00 +0000"           # a century's leap day (400 divides it); 08, 09
  "1.0.3|Mon, 01 Mar 2100 00:00:00 +0000"           # a century without one
  "1.1.0|Tue, 19 Jan 2038 03:14:07 +0000"           # the last second of signed 32 bits
  "1.1.1|Tue, 19 Jan 2038 03:14:08 +0000"           # and the first after it
  "1.2.0|Sun, 07 Feb 2106 06:28:16 +0000"           # past unsigned 32 bits
  "0.1.0|Thu, 01 Jan 1970 00:30:00 +0100"           # before 1970, in UTC
  "0.2.0|1 Jan 2027 00:00:00 +0000"                 # no day of the week, a one-digit day
)
unreadable=(
  "1.0.0|Tue, 15 Dez 2026 12:00:00 +0000"           # a month RFC 2822 does not name
  "1.0.0|Tue, 15 Dec 2026 24:00:00 +0000"           # an hour no day has
  "1.0.0|Mon, 30 Feb 2026 12:00:00 +0000"           # a day February lacks
  "1.0.0|"                                          # no trailer: the next entry's is not its own
  "1.0.0 unstable|Tue, 15 Dec 2026 12:00:00 +0000"  # no version in parentheses
)
changelog() { # FILE VERSION DATE: a changelog with that top entry
  if [[ "$2" == *" "* ]]; then
    echo "zirbolat $2; urgency=medium"
  else
    echo "zirbolat ($2) unstable; urgency=medium"
  fi
  printf '\n  * A change.\n\n'
  [ -z "$3" ] || printf ' -- The Zirbolat developers <zirbolat@example.org>  %s\n\n' "$3"
  printf 'zirbolat (0.0.1) unstable; urgency=low\n\n  * Older.\n\n'
  printf ' -- The Zirbolat developers <zirbolat@example.org>  Fri, 01 Jan 1999 00:00:00 +0000\n'
} >"$1"

files=("$here/debian/changelog")
for i in "${!readable[@]}"; do
  files+=("$work/readable-$i")
  changelog "$work/readable-$i" "${readable[$i]%%|*}" "${readable[$i]#*|}"
done
for file in "${files[@]}"; do
  entry="$(head -1 "$file" | cut -d';' -f1),$(grep -m1 '^ -- ' "$file" | sed 's/.*>//')"
  read=$("$cmake" -DCHANGELOG="$file" -P "$here/cmake/DebianChangelog.cmake" 2>&1) \
    || { echo "FAIL ($entry): CMake could not read it: $read"; status=1; continue; }
  told=""
  for fact in "${facts[@]}"; do
    expected=$("$here/scripts/changelog.sh" "$fact" "$file")
    got=$(sed -n "s/^$fact=//p" <<<"$read")
    [ "$got" = "$expected" ] \
      || { echo "FAIL ($entry): $fact $got, dpkg-parsechangelog $expected"; status=1; }
    told+=" $fact=$got"
  done
  echo "read alike ($entry):$told"
done

refused=("$work/missing")
for i in "${!unreadable[@]}"; do
  refused+=("$work/unreadable-$i")
  changelog "$work/unreadable-$i" "${unreadable[$i]%%|*}" "${unreadable[$i]#*|}"
done
for file in "${refused[@]}"; do
  if said=$("$cmake" -DCHANGELOG="$file" -P "$here/cmake/DebianChangelog.cmake" 2>&1); then
    echo "FAIL: CMake read what it cannot, from $file:"
    cat "$file"
    status=1
    continue
  fi
  # CMake folds its messages into lines.
  said=$(tr -s ' \n' ' ' <<<"$said")
  if [[ "$said" == *"$file: "* ]]; then
    echo "refused: $(sed "s|.*$file: ||; s| Call Stack .*||" <<<"$said")"
  else
    echo "FAIL: CMake's refusal does not name the file: $said"
    status=1
  fi
done
exit $status
