#!/usr/bin/env bash
# The unit's SystemCallFilter= lets through every system call the program makes: runs
# --check, --once and a clock run ended by Alt-X on a pipe, as the service runs it (no
# terminal), under strace, and looks each call up in the sets systemd-analyze lists.
# usage: syscall_filter_test.sh UNIT BINARY EXAMPLES_FOLDER
set -euo pipefail
unit="$1" binary="$2" examples="$3"
# shellcheck source=tests/support/checks.sh
source "$(dirname "$0")/../support/checks.sh"
make_scratch syscalls

if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  echo "SKIPPED: system call filter (strace cannot trace here)"
  exit 0
fi

# Every call in a set, its nested sets opened.
calls_of() {
  local entry
  systemd-analyze syscall-filter --no-pager "$1" | tail -n +2 | sed 's/^ *//' | grep -v '^#\|^$' |
    while read -r entry; do
      case "$entry" in
      @*) calls_of "$entry" ;;
      *) echo "$entry" ;;
      esac
    done
}

# The filter as systemd builds it: the allowed sets of the first line, less every set
# of a line that starts with ~.
allowed="$scratch/allowed"
: >"$allowed"
while read -r line; do
  value="${line#SystemCallFilter=}"
  if [ "${value#\~}" = "$value" ]; then
    for set in $value; do calls_of "$set"; done >>"$allowed"
  else
    for set in ${value#\~}; do calls_of "$set"; done >"$scratch/denied"
    grep -vxFf "$scratch/denied" "$allowed" >"$scratch/left" || true
    mv "$scratch/left" "$allowed"
  fi
done < <(grep '^SystemCallFilter=' "$unit")
[ -s "$allowed" ] || fail "the unit has no SystemCallFilter= allow list"

board="$scratch/board"
cp -R "$examples/." "$board"
trace() { (cd "$board" && strace -f -qq -o "$scratch/trace.$1" "$binary" "${@:2}" </dev/null >/dev/null 2>&1) || true; }
trace check --check
trace once --once
(sleep 1.5 && printf '\033x') | (cd "$board" && strace -f -qq -o "$scratch/trace.clock" "$binary" >/dev/null 2>&1) || true
grep -q 'exit_group(0)' "$scratch/trace.clock" || fail "the clock run did not end normally"

made="$(cat "$scratch"/trace.* | sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' | sort -u)"
# strace itself starts the program; the kernel then checks the filter from the first
# call after it.
for call in $made; do
  [ "$call" = execve ] && continue
  grep -qx "$call" "$allowed" || fail "$call is not in the unit's system call filter"
done

passed "system call filter" "$(wc -w <<<"$made") calls, all allowed"
