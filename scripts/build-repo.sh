#!/usr/bin/env bash
# build-repo.sh [DEBS [OUTPUT]]: makes an apt repository of the binary packages that
# scripts/build-deb.sh left in DEBS (build-deb/ by default), in OUTPUT (build-repo/ by default), a
# folder that any web server serves as it is. A suite for each Debian release, named by its
# codename as the release's .changes names it (bookworm gets the ~deb12u1 packages, trixie the
# ~deb13u1 ones), each with the component main for amd64 and arm64; the packages in pool/. It is
# made with apt-ftparchive (apt-utils, on most Debian systems already): it writes the indexes of
# exactly the packages given and keeps nothing between runs, where reprepro keeps a database of
# its own from which it writes the tree, which then depends on what was added to it before. The
# -dbgsym packages are left out, as Debian leaves them out of its archive (they are in a debug
# archive of their own): at 1.3 MB each, 25 times the package, they would be most of the tree.
#
# Signed with the release's key (scripts/common.sh: ZIRBOLAT_SIGNING_KEY, a file imported into a
# GnuPG home of this script's own, removed after, or ZIRBOLAT_SIGNING_KEY_ID): the
# Release file of each suite clearsigned as InRelease and signed apart as Release.gpg, and the
# public key, exported as apt reads it (binary), at the root as zirbolat-archive-keyring.pgp.
# Without a key the tree is made unsigned (no InRelease, Release.gpg or keyring), which apt
# refuses, and says so.
#
# Beside the indexes, what a user sets apt up with (README.md, Install):
# dists/SUITE/zirbolat.sources, the deb822 source of that suite at ZIRBOLAT_REPOSITORY_URL (by
# default the homepage's apt/, as debian/control names it), and zirbolat.pref, apt preferences
# that let the repository give zirbolat alone, never a package of Debian's: the keyring vouches
# for the repository, not for what it may hold.
#
# The same packages give the same tree, the signatures aside (an OpenPGP signature carries the
# time it was made): the Release files' Date is the packages' own, the latest date among the
# .changes (dpkg-genchanges takes it from debian/changelog, SOURCE_DATE_EPOCH), or
# SOURCE_DATE_EPOCH where the caller sets it; the indexes list the packages sorted; no
# path of this machine is written. Fails where a package's checksum differs from its .changes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
debs=$(realpath "${1:-build-deb}")
output=$(realpath -m "${2:-build-repo}")
"$here/scripts/install-deps.sh" repository
. "$here/scripts/common.sh"
url=${ZIRBOLAT_REPOSITORY_URL:-$(sed -n 's/^Homepage: *//p' "$here/debian/control")apt}
url=${url%/}
origin=Zirbolat
architectures="$(dpkg --print-architecture) ${cross_architectures[*]}"
keyring=zirbolat-archive-keyring.pgp
export LC_ALL=C

work=$(mktemp -d)
# The GnuPG home of its own goes with its agent (and the agent's sockets, where they are elsewhere).
trap '[ ! -d "$work/gnupg" ] || { export GNUPGHOME=$work/gnupg; gpgconf --kill all
    gpgconf --remove-socketdir 2>/dev/null || true; }; rm -rf "$work"' EXIT
field() { # NAME FILE: the deb822 field NAME of FILE (its first paragraph), continuation lines too
  awk -v name="$1" '/^$/ { exit }
    /^[^ \t]/ { on = index($0, name ":") == 1
      if (on && sub(/^[^:]*:[ \t]*/, "") && $0 != "") print
      next }
    on { print }' "$2"
}

# The key (scripts/common.sh), and its public part as apt reads it, before anything is written.
if [ -n "${ZIRBOLAT_SIGNING_KEY:-}" ]; then
  export GNUPGHOME=$work/gnupg
  mkdir -m 700 "$GNUPGHOME"
fi
key=$(release_key)
[ -n "$key" ] || echo "build-repo.sh: no signing key (ZIRBOLAT_SIGNING_KEY or" \
  "ZIRBOLAT_SIGNING_KEY_ID): $output is unsigned, and apt refuses it" >&2
if [ -n "$key" ]; then
  gpg --batch --quiet --export --export-options export-minimal "$key" >"$work/$keyring"
  [ -s "$work/$keyring" ] || { echo "gpg has no public key $key" >&2; exit 1; }
fi

# Each .changes: its release, and its packages but the debug symbols, checked against it.
shopt -s nullglob
changes=("$debs"/*.changes)
[ ${#changes[@]} -gt 0 ] \
  || { echo "$debs holds no .changes: build the packages first" >&2; exit 1; }
rm -rf "$output"
mkdir -p "$output"
# What each index lists: a file for each suite, component and architecture.
lists=$work/lists
mkdir "$lists"
epoch=0
for file in "${changes[@]}"; do
  suite=$(field Distribution "$file")
  [[ " ${debian_suites[*]} " == *" $suite "* ]] \
    || { echo "$file: for \"$suite\", not one of ${debian_suites[*]}" >&2; exit 1; }
  date=$(date -d "$(field Date "$file")" +%s)
  [ "$date" -le "$epoch" ] || epoch=$date
  while read -r _ _ section _ name; do
    [[ "$name" == *.deb ]] && [ "$section" != debug ] || continue
    (cd "$debs" && field Checksums-Sha256 "$file" \
      | awk -v name="$name" '$3 == name { print $1 "  " name }' | sha256sum --quiet --strict -c \
      2>/dev/null) || { echo "$file: $name differs from it" >&2; exit 1; }
    deb=$debs/$name
    source=$(dpkg-deb -f "$deb" Source | cut -d' ' -f1)
    source=${source:-$(dpkg-deb -f "$deb" Package)}
    prefix=${source:0:1}
    [[ "$source" != lib?* ]] || prefix=${source:0:4}
    pool=pool/main/$prefix/$source
    mkdir -p "$output/$pool"
    cp "$deb" "$output/$pool/"
    arch=$(dpkg-deb -f "$deb" Architecture)
    for a in $architectures; do
      [ "$arch" != "$a" ] && [ "$arch" != all ] || echo "$pool/$name" >>"$lists/${suite}_main_$a"
    done
  done < <(field Files "$file" | sed '/^$/d')
done
epoch=${SOURCE_DATE_EPOCH:-$epoch}

# The indexes, the packages in each sorted by name, and each suite's Release.
suites=$(cd "$lists" && ls | sed 's/_.*//' | sort -u)
for list in "$lists"/*; do sort -o "$list" "$list"; done
{
  echo "Dir { ArchiveDir \"$output\"; FileListDir \"$lists\"; };"
  echo 'Default { Packages::Compress ". xz"; FileMode 0644; };'
  for suite in $suites; do
    echo "Tree \"dists/$suite\" { Sections \"main\"; Architectures \"$architectures\";"
    echo '  FileList "'"$suite"'_$(SECTION)_$(ARCH)"; };'
    for a in $architectures; do
      mkdir -p "$output/dists/$suite/main/binary-$a"
      touch "$lists/${suite}_main_$a"
    done
  done
} >"$work/generate.conf"
apt-ftparchive --no-contents -q=2 generate "$work/generate.conf"
cd "$output"
for suite in $suites; do
  apt-ftparchive -o APT::FTPArchive::Release::Origin="$origin" \
    -o APT::FTPArchive::Release::Label="$origin" \
    -o APT::FTPArchive::Release::Suite="$suite" -o APT::FTPArchive::Release::Codename="$suite" \
    -o APT::FTPArchive::Release::Architectures="$architectures" \
    -o APT::FTPArchive::Release::Components=main \
    -o APT::FTPArchive::Release::Description="Zirbolat for Debian $suite" \
    -o APT::FTPArchive::Release::Date="$(date -u -R -d "@$epoch")" \
    release "dists/$suite" >"$work/Release"
  mv "$work/Release" "dists/$suite/Release"
  cat >"dists/$suite/zirbolat.sources" <<END
Types: deb
URIs: $url
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/$keyring
END
done
cat >zirbolat.pref <<END
Explanation: From the repository whose Release files name the Origin $origin, zirbolat alone:
Explanation: a package of Debian's that it offered would never replace Debian's own.
Package: zirbolat
Pin: release o=$origin
Pin-Priority: 500

Package: *
Pin: release o=$origin
Pin-Priority: 1
END

# The signatures.
if [ -n "$key" ]; then
  cp "$work/$keyring" .
  for suite in $suites; do
    gpg --batch --yes --quiet --local-user "$key" --digest-algo SHA512 \
      --clearsign -o "dists/$suite/InRelease" "dists/$suite/Release"
    gpg --batch --yes --quiet --local-user "$key" --digest-algo SHA512 \
      --armor --detach-sign -o "dists/$suite/Release.gpg" "dists/$suite/Release"
    # What apt will check: both signatures, by the keyring published beside them.
    { gpgv --quiet --keyring "$output/$keyring" "dists/$suite/InRelease" \
      && gpgv --quiet --keyring "$output/$keyring" "dists/$suite/Release.gpg" "dists/$suite/Release"
    } 2>/dev/null || { echo "the signatures of $suite do not verify with $keyring" >&2; exit 1; }
  done
fi
chmod -R u+rwX,go+rX,go-w .
echo "$output"
