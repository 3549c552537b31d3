#!/usr/bin/env bash
# windows_signing_test.sh BUILD OUTPUT: scripts/sign-windows.sh signs the Windows release of BUILD
# (scripts/build-windows.sh) into OUTPUT, with a certificate authority, a code-signing certificate
# and an OpenPGP key made for this run alone, and:
# - osslsigncode, trusting that authority alone, verifies the signed zirbolat.exe and setup, and
#   refuses each with a byte changed after signing, and each against another authority;
# - the password reaches osslsigncode in a file, never on its command line;
# - only the signatures differ from the build: the signed zip holds the build's files but
#   zirbolat.exe, which is the build's with its signature taken off (but for the padding and PE
#   checksum that signing adds; Authenticode signs neither); with the build's zirbolat.exe put
#   back, they pack (as sign-windows.sh packs) into the build's zip and setup, byte for byte; the
#   signed zip is its files packed so, and the signed setup signs what they pack into (the
#   setup's Authenticode digest);
# - in OUTPUT, sha256sum -c SHA256SUMS passes for exactly the release's files and gpg --verify
#   SHA256SUMS.asc SHA256SUMS with the public key alone; a release file changed fails the first,
#   SHA256SUMS changed fails the second;
# - without a certificate the zip and the setup are the build's, and the key may come from the
#   caller's gpg; without a key there is no SHA256SUMS.asc; each says so.
# OUTPUT stays for windows_setup_test_signed, which installs the signed setup under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/common.sh"
build=$(realpath "$1") output=$(realpath -m "$2")
unset ZIRBOLAT_CODESIGN_PKCS12 ZIRBOLAT_CODESIGN_PASSWORD ZIRBOLAT_CODESIGN_TIMESTAMP_URL \
  ZIRBOLAT_SIGNING_KEY ZIRBOLAT_SIGNING_KEY_ID
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
trap 'for home in gnupg user; do GNUPGHOME=$work/$home gpgconf --kill all 2>/dev/null || true; done
  rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
fail() { echo "FAIL: $*"; exit 1; }
artifact() { sed -n "s/^ZIRBOLAT_WINDOWS_$1=//p" "$build/artifacts.txt"; }
archive=$(artifact ARCHIVE) setup=$(artifact SETUP) sources=$(artifact SOURCES)
[ -n "$setup" ] || fail "$build made no setup"
cd "$work"

# The authorities, the publisher's certificate, and the release key, all for this run.
authority() { # NAME: NAME.key and the self-signed NAME.pem
  openssl req -x509 -newkey rsa:2048 -noenc -keyout "$1.key" -out "$1.pem" -days 2 \
    -subj "/CN=Zirbolat test authority $1" -addext basicConstraints=critical,CA:true \
    -addext keyUsage=critical,keyCertSign 2>/dev/null
}
authority ca
authority other
openssl req -newkey rsa:2048 -noenc -keyout publisher.key -out publisher.csr \
  -subj "/CN=Zirbolat test publisher" 2>/dev/null
openssl x509 -req -in publisher.csr -CA ca.pem -CAkey ca.key -days 2 -out publisher.pem \
  -extfile <(printf '%s\n' basicConstraints=CA:false keyUsage=critical,digitalSignature \
    extendedKeyUsage=codeSigning) 2>/dev/null
password=$(openssl rand -hex 16)
PASSWORD=$password openssl pkcs12 -export -inkey publisher.key -in publisher.pem \
  -passout env:PASSWORD -out publisher.p12
mkdir -m 0700 "$GNUPGHOME" user
gpg --batch --passphrase '' --quick-gen-key 'Zirbolat test release <release@zirbolat.test>' \
  ed25519 sign 1d 2>gpg.log || { cat gpg.log; fail "no OpenPGP key made"; }
fingerprint=$(secret_key)
gpg --batch --armor --export-secret-keys "$fingerprint" >release-key.asc
# Users verify with the public key alone.
gpg --batch --export "$fingerprint" | GNUPGHOME=$work/user gpg --batch --quiet --import
verified() { # FOLDER: its SHA256SUMS.asc by the release key
  GNUPGHOME=$work/user gpg --batch --status-fd 1 --verify "$1/SHA256SUMS.asc" "$1/SHA256SUMS" \
    2>/dev/null | grep -q "VALIDSIG $fingerprint "
}
summed() { # FOLDER: sha256sum -c in it
  (cd "$1" && sha256sum --check --strict --quiet SHA256SUMS)
}

# osslsigncode as sign-windows.sh calls it, each command line kept.
mkdir shim
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>%q/calls\nexec %q "$@"\n' "$work" \
  "$(command -v osslsigncode)" >shim/osslsigncode
chmod +x shim/osslsigncode
rm -rf "$output"
env PATH="$work/shim:$PATH" ZIRBOLAT_CODESIGN_PKCS12="$work/publisher.p12" \
  ZIRBOLAT_CODESIGN_PASSWORD="$password" ZIRBOLAT_SIGNING_KEY="$work/release-key.asc" \
  "$here/scripts/sign-windows.sh" "$build" "$output" >/dev/null
! grep -qF -- "$password" calls || fail "the password on osslsigncode's command line: $(cat calls)"
[ "$(grep -c '^sign .*-readpass ' calls)" -eq 2 ] || fail "not two signings with -readpass: $(cat calls)"
signed_setup=$output/$(basename "$setup")
mkdir built signed
unzip -q "$archive" -d built
unzip -q "$output/$(basename "$archive")" -d signed

# What the authority vouches for, and what it does not.
flip() { # FILE OFFSET: the byte at OFFSET inverted
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1")
  printf "\\x$(printf %02x $((byte ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
cabinet=$(grep -obUaP 'MSCF\x00\x00\x00\x00' "$signed_setup" | head -1 | cut -d: -f1)
[ -n "$cabinet" ] || fail "no cabinet in the signed setup"
exe_size=$(stat -c %s built/zirbolat.exe)
while read -r name file offset; do
  osslsigncode verify -CAfile ca.pem -in "$file" >verify.log 2>&1 \
    || { cat verify.log; fail "$name: its signature does not verify"; }
  grep -q 'Subject: /CN=Zirbolat test publisher' verify.log || fail "$name: not the publisher's"
  ! osslsigncode verify -CAfile other.pem -in "$file" >/dev/null 2>&1 \
    || fail "$name: verified with another authority"
  cp "$file" changed
  flip changed "$offset"
  if osslsigncode verify -CAfile ca.pem -in changed >verify.log 2>&1; then
    fail "$name with the byte at $offset changed still verifies"
  fi
  echo "$name changed at $offset: $(grep -m1 MISMATCH verify.log | tr -s ' ')"
done <<END
zirbolat.exe signed/zirbolat.exe $((exe_size / 2))
setup $signed_setup $((cabinet + 64))
END

# Only the signatures differ.
[ "$(diff -rq built signed)" = "Files built/zirbolat.exe and signed/zirbolat.exe differ" ] \
  || fail "the signed zip's files differ from the build's: $(diff -rq built signed)"
osslsigncode remove-signature -in signed/zirbolat.exe -out removed.exe >/dev/null
# Signing pads the program to 8 bytes, where the signature's table starts, and writes its PE
# checksum (4 bytes at 88 after the PE header's start, whose offset is at 60).
checksum_at=$(($(od -An -tu4 -j60 -N4 built/zirbolat.exe) + 88))
head -c $(((exe_size + 7) / 8 * 8)) <(cat built/zirbolat.exe /dev/zero) >padded.exe
for exe in padded.exe removed.exe; do
  printf '\0\0\0\0' | dd of="$exe" bs=1 seek="$checksum_at" conv=notrunc status=none
done
cmp padded.exe removed.exe || fail "zirbolat.exe with its signature taken off is not the build's"
digest() { # FILE OUT: what a signature of FILE signs, its Authenticode digest, into OUT
  osslsigncode extract-data -in "$1" -out "$2" >/dev/null
}
digest built/zirbolat.exe built.digest
digest signed/zirbolat.exe signed.digest
cmp built.digest signed.digest || fail "the signed zirbolat.exe's Authenticode digest is another"
pack() { # FOLDER OUTPUT: as sign-windows.sh packs
  mkdir "$2"
  cmake -DRELEASE="$work/$1" -DOUTPUT="$work/$2" -P "$build/pack-release.cmake" >/dev/null
}
cp -a signed restored
cp built/zirbolat.exe restored/
pack restored restored-packed
pack signed signed-packed
"$here/tests/release/same_bytes.sh" restored-packed "$archive" "$setup" \
  || fail "the signed zip's files, the build's zirbolat.exe put back, do not pack as the build's"
cmp signed-packed/"$(basename "$archive")" "$output/$(basename "$archive")" \
  || fail "the signed zip is not its files packed as the build packs them"
digest "signed-packed/$(basename "$setup")" packed-setup.digest
digest "$signed_setup" signed-setup.digest
cmp packed-setup.digest signed-setup.digest \
  || fail "the signed setup does not sign the setup that the signed zip's files make"
echo "only the signatures differ from the build's zip and setup"

# The sums, and their signature, of exactly the release's files. A release file changed fails the
# sums; with the sums made again to match it, they pass, and the signature fails.
summed "$output" || fail "sha256sum -c SHA256SUMS fails in $output"
diff <(sed 's/^[0-9a-f]\{64\}  //' "$output/SHA256SUMS") \
  <(for f in "$archive" "$setup" "$sources"; do basename "$f"; done | LC_ALL=C sort) \
  || fail "SHA256SUMS does not list exactly the release's files"
verified "$output" || fail "SHA256SUMS.asc is not a good signature by the release key"
for file in "$archive" "$setup" "$sources"; do
  name=$(basename "$file")
  rm -rf altered && mkdir altered && ln -s "$output"/* altered/
  cp --remove-destination "$output/$name" altered/
  flip "altered/$name" $(($(stat -c %s "altered/$name") / 2))
  ! summed altered >sums.log 2>&1 || fail "sha256sum -c passes with $name altered"
  verified altered || fail "the signature does not verify the sums it signed"
  echo "$name altered: $(grep FAILED sums.log)"
  (cd altered && rm SHA256SUMS && sed 's/^[0-9a-f]\{64\}  //' "$output/SHA256SUMS" \
    | xargs -d '\n' sha256sum -- >SHA256SUMS)
  summed altered || fail "the sums made again do not match"
  ! verified altered || fail "SHA256SUMS made again for an altered $name still verifies"
  echo "SHA256SUMS made again for it: the signature fails"
done

# Without a certificate, and without a key.
env ZIRBOLAT_SIGNING_KEY_ID="$fingerprint" "$here/scripts/sign-windows.sh" "$build" unsigned \
  >/dev/null 2>unsigned.log
grep -q 'No code-signing certificate' unsigned.log || fail "no word of the missing certificate"
"$here/tests/release/same_bytes.sh" unsigned "$archive" "$setup" "$sources" >/dev/null \
  || fail "unsigned, the zip and the setup are not the build's"
{ summed unsigned && verified unsigned; } || fail "with the key of the caller's gpg, no good sums"
"$here/scripts/sign-windows.sh" "$build" bare >/dev/null 2>bare.log
grep -q 'No release key' bare.log || fail "no word of the missing key"
{ [ ! -e bare/SHA256SUMS.asc ] && summed bare; } || fail "without a key, not SHA256SUMS alone"
echo "unsigned: the build's files; without a key: SHA256SUMS alone"
