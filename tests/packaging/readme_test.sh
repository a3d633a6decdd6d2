#!/usr/bin/env bash
# README shows what this build does: its status screen sketch is the program's own
# rows on the demo configuration, its log line examples are the program's own, and
# every place number after pgm-ctr: that README and the man page quote is this build's.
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

# Every pgm-ctr number README and the man page quote is this build's: the start without
# TIME.INI above, and a reload that finds TIME.INI gone.
start_place="$(sed -nE 's/.*pgm-ctr: ([0-9]+).*/\1/p' <<<"$missing")"
reload="$scratch/reload"
cp -R "$source/examples/demo/." "$reload"
(cd "$reload" && exec "$binary" </dev/null >/dev/null 2>"$scratch/reload.err") &
clock=$!
for _ in $(seq 50); do
  grep -q '00:00 XX' "$reload/STAMPED/WELCOME.SCR" || break
  sleep 0.1
done
rm "$reload/TIME.INI"
kill -USR1 "$clock"
for _ in $(seq 50); do
  grep -q 'reload refused' "$scratch/reload.err" && break
  sleep 0.1
done
kill -TERM "$clock"
wait "$clock" || true
reload_place="$(sed -nE 's/.*pgm-ctr: ([0-9]+): TIME.INI: no such file; reload refused.*/\1/p' "$scratch/reload.err")"
[ -n "$start_place" ] && [ -n "$reload_place" ] ||
  fail "no pgm-ctr number from a start ('$missing') or a reload ('$(cat "$scratch/reload.err")')"
# One line per quote: the file's line, whether a reload refusal follows, the number.
quotes() {
  awk '{ text = text $0 "\n" } END {
    rest = text; offset = 0
    while (match(rest, /Error 53 at pgm(\\)?-ctr: [0-9]+/)) {
      quote = substr(rest, RSTART, RLENGTH); after = substr(rest, RSTART + RLENGTH, 80)
      gsub(/\n/, " ", after); gsub(/ +/, " ", after)
      before = substr(text, 1, offset + RSTART); line = 1 + gsub(/\n/, "", before)
      sub(/.* /, "", quote)
      print line, (after ~ /^: TIME.INI: no such file; reload refused/ ? "reload" : "start"), quote
      offset += RSTART + RLENGTH - 1; rest = substr(rest, RSTART + RLENGTH)
    } }' "$1"
}
quoted=0
for file in README.md docs/bbstime.1.in; do
  while read -r line kind place; do
    quoted=$((quoted + 1))
    wanted="$start_place" what="a start without TIME.INI"
    [ "$kind" = reload ] && wanted="$reload_place" what="a reload that finds no TIME.INI"
    [ "$place" = "$wanted" ] ||
      fail "$file:$line quotes pgm-ctr: $place for $what; this build says pgm-ctr: $wanted." \
        "The number moves with the code: write $wanted there."
  done < <(quotes "$source/$file")
done
((quoted > 0)) || fail "no pgm-ctr number found in README or the man page"

passed "README examples" "$quoted pgm-ctr quotes"
