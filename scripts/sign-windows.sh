#!/usr/bin/env bash
# sign-windows.sh [BUILD [OUTPUT]]: the Windows release as it is published, from what
# scripts/build-windows.sh made in BUILD (build-windows/ by default), into OUTPUT (BUILD/dist/ by
# default): the zip, the setup and the archive of sources that BUILD/artifacts.txt names, their
# SHA256SUMS, and its detached, armoured OpenPGP signature SHA256SUMS.asc. Prints what it wrote.
#
# The signatures are the releaser's, given in the environment:
#
#     ZIRBOLAT_CODESIGN_PKCS12         a code-signing certificate with its private key (PKCS#12)
#     ZIRBOLAT_CODESIGN_PASSWORD       its password (osslsigncode reads it from a file of its own)
#     ZIRBOLAT_CODESIGN_TIMESTAMP_URL  an RFC 3161 time-stamping service, optional
#     ZIRBOLAT_SIGNING_KEY, ZIRBOLAT_SIGNING_KEY_ID  the release's OpenPGP key (scripts/common.sh)
#
# With the certificate, zirbolat.exe carries an Authenticode signature (osslsigncode), and the zip
# and the setup are packed again around it from the build's files as the build packs them
# (BUILD/pack-release.cmake); then the setup is signed. Without it, the zip and the setup are the
# build's, unsigned; without a key, SHA256SUMS is not signed: each says so. The build itself signs
# nothing, so the files with their signatures taken off stay the same from build to build
# (tests/release/windows_signing_test.sh shows how they compare). On another Debian release than
# the one the release is built with, the packing runs in a root of that one, BUILD inside this work
# tree, and the certificate and its password reach it through a pipe. Needs root there.
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --pack-into ]; then
  build=$(realpath "${1:-$tree/build-windows}")
  output=$(realpath -m "${2:-$build/dist}")
  pkcs12=${ZIRBOLAT_CODESIGN_PKCS12:+$(realpath -m "$ZIRBOLAT_CODESIGN_PKCS12")}
  [ -z "${ZIRBOLAT_SIGNING_KEY:-}" ] || ZIRBOLAT_SIGNING_KEY=$(realpath -m "$ZIRBOLAT_SIGNING_KEY")
fi
cd "$tree"
. scripts/common.sh
# Nothing of the certificate, its password or the packing is left here when the script ends.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
trap 'exit 1' INT TERM HUP

# pack FOLDER: zirbolat.exe signed with the certificate $pkcs12 (its password in
# $private/password), the zip and the setup packed around it and the setup signed, into FOLDER.
pack() {
  local folder=$1
  ./scripts/install-deps.sh windows
  mkdir "$private/release" "$private/packed"
  unzip -q "$archive" -d "$private/release"
  authenticode "$private/release/zirbolat.exe" "$private/zirbolat.exe"
  # Over the file, which keeps its mode.
  cp "$private/zirbolat.exe" "$private/release/zirbolat.exe"
  cmake -DRELEASE="$private/release" -DOUTPUT="$private/packed" -P "$build/pack-release.cmake" \
    >/dev/null
  mv "$private/packed/$(basename "$archive")" "$folder/"
  if [ -n "$setup" ]; then
    authenticode "$private/packed/$(basename "$setup")" "$folder/$(basename "$setup")"
    chmod 0644 "$folder/$(basename "$setup")"
  fi
}
authenticode() { # IN OUT
  local password=()
  # A certificate without a password takes none (osslsigncode refuses an empty file).
  [ ! -s "$private/password" ] || password=(-readpass "$private/password")
  osslsigncode sign -pkcs12 "$pkcs12" "${password[@]}" -h sha256 -n Zirbolat \
    ${timestamp_url:+-ts "$timestamp_url"} -in "$1" -out "$2" >/dev/null
}

artifacts() { # BUILD
  [ -f "$1/artifacts.txt" ] \
    || { echo "$1 holds no artifacts.txt: run scripts/build-windows.sh" >&2; exit 1; }
  archive=$(sed -n 's/^ZIRBOLAT_WINDOWS_ARCHIVE=//p' "$1/artifacts.txt")
  setup=$(sed -n 's/^ZIRBOLAT_WINDOWS_SETUP=//p' "$1/artifacts.txt")
  sources=$(sed -n 's/^ZIRBOLAT_WINDOWS_SOURCES=//p' "$1/artifacts.txt")
}

# In the root: the certificate, its password and the time-stamping service come through file
# descriptor 3, a line each (the first two in base64).
if [ "${1:-}" = --pack-into ]; then
  folder=$2 build=$3
  artifacts "$build"
  { read -r password && read -r certificate && read -r timestamp_url; } <&3 \
    || { echo "no certificate came through file descriptor 3" >&2; exit 1; }
  printf '%s' "$password" | base64 -d >"$private/password"
  pkcs12=$private/certificate.p12
  printf '%s' "$certificate" | base64 -d >"$pkcs12"
  pack "$folder"
  exit
fi

artifacts "$build"
timestamp_url=${ZIRBOLAT_CODESIGN_TIMESTAMP_URL:-}
published=("$archive" ${setup:+"$setup"} "$sources")
mkdir -p "$output"
for file in "${published[@]}" SHA256SUMS SHA256SUMS.asc; do rm -f "$output/${file##*/}"; done
if [ -z "$pkcs12" ]; then
  echo "No code-signing certificate (ZIRBOLAT_CODESIGN_PKCS12): zirbolat.exe and the setup are" \
    "not signed." >&2
  cp "$archive" ${setup:+"$setup"} "$output/"
elif [ ! -r "$pkcs12" ]; then
  echo "$pkcs12: cannot be read" >&2
  exit 1
elif [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = "$windows_suite" ]; then
  # Written by the shell itself: no command line shows it.
  printf '%s' "${ZIRBOLAT_CODESIGN_PASSWORD:-}" >"$private/password"
  pack "$output"
else
  [[ "$build/" == "$PWD/"* ]] \
    || { echo "$build: outside $PWD, the work tree a root of $windows_suite sees" >&2; exit 1; }
  folder=$(mktemp -d "$build/.signing.XXXXXX")
  trap 'rm -rf "$private" "$folder"' EXIT
  ./scripts/in-root.sh "$windows_suite" windows ./scripts/sign-windows.sh --pack-into "$folder" \
    "$build" 3< <(printf '%s' "${ZIRBOLAT_CODESIGN_PASSWORD:-}" | base64 -w0; echo
                  base64 -w0 "$pkcs12"; echo
                  printf '%s\n' "$timestamp_url")
  mv "$folder"/* "$output/"
fi
cp "$sources" "$output/"
(cd "$output" && printf '%s\n' "${published[@]##*/}" | LC_ALL=C sort | xargs -d '\n' sha256sum --) \
  >"$output/SHA256SUMS"
if [ -z "${ZIRBOLAT_SIGNING_KEY:-}${ZIRBOLAT_SIGNING_KEY_ID:-}" ]; then
  echo "No release key (ZIRBOLAT_SIGNING_KEY or ZIRBOLAT_SIGNING_KEY_ID): SHA256SUMS is not" \
    "signed." >&2
else
  release_key_gpg --armor --detach-sign --output "$output/SHA256SUMS.asc" "$output/SHA256SUMS"
fi
for file in "${published[@]}" SHA256SUMS SHA256SUMS.asc; do
  [ ! -e "$output/${file##*/}" ] || echo "$output/${file##*/}"
done
