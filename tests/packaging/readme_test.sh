#!/usr/bin/env bash
# README shows what this build does: its status screen sketch is the program's own
# rows on the demo configuration, and its log line examples are the program's own
# (the place number after pgm-ctr: aside, which moves with the code).
# usage: readme_test.sh BINARY SOURCE_DIR
set -euo pipefail
binary="$(realpath "$1")" source="$2"
# shellcheck source=tests/support/checks.sh
source "$source/tests/support/checks.sh"
make_scratch readme
readme="$source/README.md"
# libfaketime itself: the faketime wrapper's semaphore can clash between parallel runs.
libfaketime="$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)"
[ -n "$libfaketime" ] || {
  echo "SKIPPED: README check (no libfaketime)"
  exit 0
}

board="$scratch/board"
cp -R "$source/examples/demo/." "$board"
# The line view: every row that changed, its columns kept.
# A sanitizer build would refuse faketime's library ahead of its own runtime.
rows="$( (sleep 1 && printf '\033x') | (cd "$board" && ASAN_OPTIONS=verify_asan_link_order=0 \
  LD_PRELOAD="$libfaketime" FAKETIME='@2026-12-21 14:35:10' "$binary") |
  grep -v '^ *$')"
sketch="$(awk '/^Drawn from the real program/ { found = 1 }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside' "$readme" | sed -E 's/ +row [0-9]+$//')"
[ -n "$sketch" ] || fail "no status screen sketch in README"
[ "$sketch" = "$rows" ] || fail "README's sketch is not the screen:"$'\n'"$(diff <(echo "$sketch") <(echo "$rows"))"

# Each example line, as README writes it across its lines, with the place number masked.
readme_text="$(tr '\n' ' ' <"$readme" | tr -s ' ')"
mask() { sed -E 's/pgm-ctr: [0-9]+/pgm-ctr: N/'; }
mkdir "$scratch/empty"
missing="$( (cd "$scratch/empty" && "$binary" </dev/null 2>&1 >/dev/null) || true)"
grep -qF -- "$(mask <<<"\`$missing\`")" <<<"$(mask <<<"$readme_text")" ||
  fail "README lacks the line '$missing'"
head -c 230 "$board/WELCOME.SCR" >"$board/STAMPED/WELCOME.SCR"
mismatch="$( (cd "$board" && "$binary" </dev/null 2>&1 >/dev/null) || true)"
grep -qF -- "\`$mismatch\`" <<<"$readme_text" || fail "README lacks the line '$mismatch'"

passed "README examples"
