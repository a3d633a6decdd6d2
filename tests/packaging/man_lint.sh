#!/usr/bin/env bash
# The man page is lint-clean for mandoc and groff, has the sections a sysop looks
# for, names every option that --help lists and every exit status the code defines.
# usage: man_lint.sh BUILT_MAN_PAGE BINARY SOURCE_DIR
set -euo pipefail
page="$1" binary="$2" source="$3"
# shellcheck source=tests/support/checks.sh
source "$source/tests/support/checks.sh"

report="$(mandoc -Tlint "$page" 2>&1)" || fail "mandoc -Tlint:"$'\n'"$report"
report="$(groff -man -ww -z "$page" 2>&1)" && [ -z "$report" ] || fail "groff -man -ww -z:"$'\n'"$report"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS TIME.INI FILES ENVIRONMENT SIGNALS \
  'EXIT STATUS' EXAMPLES; do
  grep -qx "\.SH $section" "$page" || fail "no section $section"
done
for word in BBSTIME_DRIVE_X TZ TERM LANG AccuracySec=1s; do
  grep -q -- "$word" "$page" || fail "does not mention $word"
done

# Every option of the usage text, written as roff writes it (\-\-name).
for option in $("$binary" --help | grep -oE -- '--[a-z]+' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" || fail "does not describe $option"
done

# Every status in errors.h appears as a tagged paragraph of EXIT STATUS.
statuses="$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page" | awk 'prev == ".TP" { print $2 } { prev = $0 }')"
for code in $(grep -oE '(ErrorCode|int) [a-zA-Z]+ = [0-9]+;' "$source/src/runtime/errors.h" | grep -oE '[0-9]+'); do
  case "$code" in 6 | 52 | 54 | 55) continue ;; esac # the program never passes the values that raise these
  grep -qx "$code" <<<"$statuses" || fail "EXIT STATUS lacks $code"
done

# As man shows it in 80 columns, no line is stretched to the margin by wide gaps
# between its words (a long name that cannot be broken pushes the words before it
# apart): three gaps of three blanks or more.
if command -v groff >/dev/null; then
  stretched="$(groff -man -Tascii -P-cbou -rLL=78n "$page" 2>/dev/null |
    grep -E '[^ ]   +[^ ].*[^ ]   +[^ ].*[^ ]   +[^ ]' || true)"
  [ -z "$stretched" ] || fail "lines stretched by justification:"$'\n'"$stretched"
fi

passed "man page lint"
