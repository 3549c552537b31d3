#!/usr/bin/env bash
# source-tarball.sh OUTPUT: the source's files, as the tree holds them, in the tar archive OUTPUT
# under <name>-<version>/ (from debian/changelog). In a git work tree the source is what git
# tracks (but for .gitignore, which Debian's source packages leave out); the archive also carries
# their list (.source-files), by which a tree unpacked from it, with no git, knows its source
# among what a build adds. The same files give the same bytes:
# entries sorted, owned by root, with the release's time (SOURCE_DATE_EPOCH) and modes that do not
# depend on the umask. (git archive packs a commit, with the commit's time: not the tree as it
# stands, changes not yet committed among it, with the release's.)
set -euo pipefail
output=$(realpath -m "$1")
cd "$(dirname "$0")/.."
name=$(./scripts/changelog.sh name)
version=$(./scripts/changelog.sh version)
epoch=$(./scripts/changelog.sh epoch)
list=.source-files
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files | grep -vx -e "$list" -e .gitignore >"$list.new" || true
  cmp -s "$list.new" "$list" 2>/dev/null && rm "$list.new" || mv "$list.new" "$list"
elif [ -f "$list" ]; then
  missing=$(while read -r f; do [ -e "$f" ] || echo "$f"; done <"$list")
  [ -z "$missing" ] || { echo "$PWD lacks files of its source:" $missing >&2; exit 1; }
else
  echo "$PWD is neither a git work tree nor unpacked from a source archive ($list)" >&2
  exit 1
fi
{ cat "$list"; echo "$list"; } | tar --create --files-from=- --sort=name --mtime="@$epoch" \
  --owner=0 --group=0 --numeric-owner --mode='u+rw,go+r,go-w' --format=gnu \
  --transform="s|^|$name-$version/|" -f "$output"
