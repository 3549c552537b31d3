#!/usr/bin/env bash
# apt_repository_build_test.sh DEBS: scripts/build-repo.sh on the packages in DEBS
# (scripts/build-deb.sh's folder):
#   - a suite for each release of the .changes, and no other, lists that release's packages for
#     each architecture, and no debug symbols; its Release is dated as the packages are;
#   - signed with a key made for the run, twice, from copies of DEBS in other folders, with
#     another umask and time zone: the same files, modes and bytes, but for the signatures
#     (InRelease, Release.gpg: an OpenPGP signature carries the time it was made); both verify
#     with the keyring published beside them, InRelease signs that Release, and no file names a
#     folder of the runs;
#   - without a key: it says so and exits with 0, and the tree is the same without signatures
#     and keyring;
#   - a package that differs from its .changes: it fails, naming the package.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
debs=$(realpath "$1")
work=$(mktemp -d)
trap '[ ! -d "$work/gnupg" ] || GNUPGHOME=$work/gnupg gpgconf --kill all; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
field() { sed -n "s/^$1: //p" "$2"; }

# The key, made for this run.
mkdir -m 700 "$work/gnupg"
GNUPGHOME=$work/gnupg gpg --batch --quiet --passphrase '' --quick-gen-key \
  "Zirbolat test <test@zirbolat.example.org>" ed25519 sign never
GNUPGHOME=$work/gnupg gpg --batch --armor --export-secret-keys >"$work/key"

# RUN UMASK TZ [KEY]: build-repo.sh in the folder RUN on a copy of the packages there.
build() {
  mkdir -p "$work/$1/debs"
  cp "$debs"/*.changes "$debs"/*.deb "$work/$1/debs/"
  (cd "$work/$1" && umask "$2" && TZ=$3 ZIRBOLAT_SIGNING_KEY=${4:-} \
    "$here/scripts/build-repo.sh" debs repo >/dev/null 2>"$work/$1/said") \
    || fail "build-repo.sh failed in $1: $(cat "$work/$1/said")"
}
listing() { # TREE: its files and folders with their modes and sizes, signatures aside
  (cd "$1" && find . ! -name InRelease ! -name Release.gpg -printf '%M %s %p\n' | sort)
}
build first 022 UTC "$work/key"
build second 077 Pacific/Kiritimati "$work/key"
repo=$work/first/repo

for changes in "$debs"/*.changes; do
  suite=$(field Distribution "$changes") version=$(field Version "$changes")
  arch=$(field Architecture "$changes")
  listed=$(field Version "$repo/dists/$suite/main/binary-$arch/Packages")
  [ "$listed" = "$version" ] || fail "dists/$suite lists for $arch ${listed:-nothing}, not $version"
  date=$(date -d "$(field Date "$changes")" +%s)
  [ "$date" -le "${latest:-0}" ] || latest=$date
done
suites=$(for changes in "$debs"/*.changes; do field Distribution "$changes"; done | sort -u)
[ "$(ls "$repo/dists")" = "$suites" ] || fail "dists/ holds" $(ls "$repo/dists") "for" $suites
! grep -rq dbgsym "$repo/dists" || fail "the indexes list debug symbols"
! find "$repo/pool" -name '*-dbgsym_*' | grep -q . || fail "the pool holds debug symbols"
for release in "$repo"/dists/*/Release; do
  dated=$(date -d "$(field Date "$release")" +%s)
  [ "$dated" = "$latest" ] \
    || fail "${release#"$repo/"} is dated $(field Date "$release"), not as the packages"
done
echo "each suite lists its release's packages for each architecture, dated $(date -u -d "@$latest")"

diff <(listing "$repo") <(listing "$work/second/repo") || fail "the second run's tree differs"
diff -r --exclude=InRelease --exclude=Release.gpg "$repo" "$work/second/repo" \
  || fail "the second run's files differ"
! grep -rlF -e "$work" -e "$debs" "$repo" || fail "these files name a folder of the run"
keyring=$repo/zirbolat-archive-keyring.pgp
for run in first second; do
  for suite in "$work/$run"/repo/dists/*; do
    name=$run:${suite#"$work/$run/repo/"}
    gpgv --quiet --keyring "$keyring" --output "$work/signed" "$suite/InRelease" 2>/dev/null \
      || fail "$name/InRelease does not verify with the published keyring"
    cmp -s "$work/signed" "$suite/Release" || fail "$name/InRelease signs another Release"
    gpgv --quiet --keyring "$keyring" "$suite/Release.gpg" "$suite/Release" 2>/dev/null \
      || fail "$name/Release.gpg does not verify with the published keyring"
  done
done
# What the signatures are found to be (no check: it depends on when the runs signed).
signatures="different (made at other times)"
! cmp -s "$repo/dists/${suite##*/}/InRelease" "$suite/InRelease" \
  || signatures="the same bytes (made in the same second)"
echo "two runs give the same tree; their signatures verify with the keyring beside them and are" \
  "$signatures"

build unsigned 022 UTC
grep -q unsigned "$work/unsigned/said" \
  || fail "unsigned, build-repo.sh said: $(cat "$work/unsigned/said")"
left=$(cd "$work/unsigned/repo" && find . -name InRelease -o -name Release.gpg -o -name '*.pgp')
[ -z "$left" ] || fail "unsigned, the tree holds" $left
diff -r --exclude=InRelease --exclude=Release.gpg --exclude='*.pgp' "$repo" \
  "$work/unsigned/repo" || fail "unsigned, the tree differs"
echo "without a key: $(cat "$work/unsigned/said")"

mkdir -p "$work/altered"
cp -r "$work/unsigned/debs" "$work/altered/"
deb=$(ls "$work/altered/debs"/*.deb | grep -v dbgsym | head -1)
printf x | dd of="$deb" bs=1 seek=100 conv=notrunc status=none
if (cd "$work/altered" && "$here/scripts/build-repo.sh" debs repo >/dev/null 2>said); then
  fail "build-repo.sh took $(basename "$deb"), which differs from its .changes"
fi
grep -qF "$(basename "$deb")" "$work/altered/said" \
  || fail "build-repo.sh said: $(cat "$work/altered/said")"
echo "a package that differs from its .changes: $(cat "$work/altered/said")"
