#!/usr/bin/env bash
# Two packages built from one tree are the same bytes: builds the package again from a
# copy of the tree in another folder, on another kind of file system where there is one
# (tmpfs beside ext4: folders take other sizes there), and compares it with the one given.
# usage: reproducible_test.sh DEB SOURCE_DIR
set -euo pipefail
deb="$(realpath "$1")" source="$2"
# shellcheck source=tests/support/checks.sh
source "$source/tests/support/checks.sh"
first_kind="$(stat -f -c %T "$(dirname "$deb")")"
for folder in /dev/shm "${TMPDIR:-/tmp}" /var/tmp; do
  if [ -d "$folder" ] && [ -w "$folder" ] && [ "$(stat -f -c %T "$folder")" != "$first_kind" ]; then
    export TMPDIR="$folder"
    break
  fi
done
make_scratch reproducible
kinds="$first_kind and $(stat -f -c %T "$scratch")"

# Both builds take their file times from the same commit.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$source" log -1 --format=%ct 2>/dev/null || stat -c %Y "$source/CHANGELOG.md")"
fi
export SOURCE_DATE_EPOCH
tree="$scratch/tree"
mkdir "$tree"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
log="$(bash "$tree/scripts/package" "$scratch/build" 2>&1)" || fail "scripts/package:"$'\n'"$log"
again="$(ls "$scratch"/build/bbstime_*.deb 2>/dev/null || true)"
if [ -z "$again" ]; then
  fail "the second build made no package"
else
  first="$(sha256sum <"$deb" | cut -d' ' -f1)" second="$(sha256sum <"$again" | cut -d' ' -f1)"
  [ "$first" = "$second" ] ||
    fail "the packages differ: $first and $second"$'\n'"$(cmp -l "$deb" "$again" | head -n 5)"
fi

passed "reproducible package" "built on $kinds, sha256 ${first:-?}"
