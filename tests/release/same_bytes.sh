#!/usr/bin/env bash
# same_bytes.sh SECOND_FOLDER FILE...: fails unless each FILE has a namesake in SECOND_FOLDER with
# the same bytes; says which are the same (with their sha256) and, for each that is not, what
# differs (diffoscope). For the tests that build something twice.
set -uo pipefail
second_folder=$1
shift
status=0
for file in "$@"; do
  second="$second_folder/$(basename "$file")"
  if cmp -s "$file" "$second"; then
    echo "same: $(basename "$file") $(sha256sum <"$file" | cut -c1-64)"
  else
    echo "DIFFERENT: $(basename "$file")"
    diffoscope --text - "$file" "$second" | head -200
    status=1
  fi
done
exit $status
