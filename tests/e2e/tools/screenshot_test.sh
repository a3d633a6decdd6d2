#!/usr/bin/env bash
# The status screen picture: a fresh render of the demo is well-formed SVG that holds
# the live time row, and docs/status-screen.svg is that same picture.
# usage: screenshot_test.sh SCREENSHOT_TOOL PROGRAM SOURCE_DIR
set -euo pipefail
tool="$1" program="$2" source="$3"
# shellcheck source=tests/support/checks.sh
source "$(dirname "$0")/../../support/checks.sh"
make_scratch svg

"$tool" "$program" "$source/examples/demo" "$scratch/status-screen.svg"
for svg in "$scratch/status-screen.svg" "$source/docs/status-screen.svg"; do
  xmllint --noout "$svg" || fail "$svg is not well-formed XML"
  [ "$(xmllint --xpath 'name(/*)' "$svg")" = svg ] || fail "$svg is not an SVG document"
  # The live time row: light magenta (ANSI 13) from column 30.
  grep -q '<text x="290" y="335" fill="#ff55ff" [^>]*>Actual Time: 02:35 PM</text>' "$svg" ||
    fail "$svg lacks the live time row"
done
cmp -s "$scratch/status-screen.svg" "$source/docs/status-screen.svg" ||
  fail "docs/status-screen.svg is not the current screen: run scripts/screenshot"

passed "status screen picture"
