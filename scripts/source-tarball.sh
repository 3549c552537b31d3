#!/usr/bin/env bash
# source-tarball.sh OUTPUT: this work tree's tracked files, as the work tree holds them, in the tar
# archive OUTPUT under <name>-<version>/ (from debian/changelog). The same files give the same
# bytes: entries sorted, owned by root, with the release's time (SOURCE_DATE_EPOCH) and modes
# that do not depend on the umask.
set -euo pipefail
output=$(realpath -m "$1")
cd "$(dirname "$0")/.."
name=$(sed -n '1s/ .*//p' debian/changelog)
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' debian/changelog)
epoch=$(./scripts/source-date-epoch.sh)
git ls-files -z | tar --create --null --files-from=- --sort=name --mtime="@$epoch" \
  --owner=0 --group=0 --numeric-owner --mode='u+rw,go+r,go-w' --format=gnu \
  --transform="s|^|$name-$version/|" -f "$output"
