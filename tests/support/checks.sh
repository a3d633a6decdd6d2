# Shared by the shell tests: source it, call fail for each expectation that does not
# hold (the test goes on), and end with passed, which exits 1 when any failed.

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Sets scratch to a fresh temporary folder, removed when the test exits.
make_scratch() {
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/bbstime-$1.XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
}

# Ends the test: "NAME: N failed" and status 1 after a failure, else "NAME: passed".
passed() {
  if ((failures)); then
    echo "$1: $failures failed" >&2
    exit 1
  fi
  echo "$1: passed${2:+ ($2)}"
}
