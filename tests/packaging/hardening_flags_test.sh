#!/usr/bin/env bash
# Every source of the program is compiled with the hardening flags of a Release build.
# usage: hardening_flags_test.sh COMPILE_COMMANDS_JSON SOURCE_DIR
set -euo pipefail
commands="$1" source="$2"
# shellcheck source=tests/support/checks.sh
source "$source/tests/support/checks.sh"

flags=(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
for flag in -fstack-clash-protection -fcf-protection; do
  grep -qF -- "$flag" "$commands" && flags+=("$flag")
done
# One "command" line per compiled file in CMake's compile_commands.json.
lines="$(grep '"command":' "$commands" | grep -F -- "$source/src/" || true)"
[ -n "$lines" ] || fail "no source of src/ in $commands"
count=0
while read -r line; do
  count=$((count + 1))
  for flag in "${flags[@]}"; do
    grep -qF -- " $flag " <<<"$line " || fail "$flag missing: ${line:0:200}"
  done
done <<<"$lines"

passed "hardening flags" "$count sources: ${flags[*]}"
