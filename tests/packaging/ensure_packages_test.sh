#!/usr/bin/env bash
# scripts/lib.sh's ensure_packages for a user whom sudo does not let through without a
# password: it asks sudo once, without a prompt (sudo -n true), names the missing
# packages and stops, and never runs apt-get.
# usage: ensure_packages_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
# shellcheck source=tests/support/checks.sh
source "$source_dir/tests/support/checks.sh"
make_scratch ensure-packages

bin="$scratch/bin"
mkdir "$bin"
# Another user than root, a sudo that wants a password, an apt-get that must not run.
printf '#!/bin/sh\n[ "$1" = -u ] && { echo 1000; exit 0; }\nexec /usr/bin/id "$@"\n' >"$bin/id"
printf '#!/bin/sh\necho "$*" >>"%s/sudo.calls"\necho "a password is required" >&2\nexit 1\n' "$scratch" >"$bin/sudo"
printf '#!/bin/sh\necho apt-get >>"%s/sudo.calls"\nexit 0\n' "$scratch" >"$bin/apt-get"
chmod +x "$bin"/*

status=0
errors="$(PATH="$bin:$PATH" bash -c "source '$source_dir/scripts/lib.sh' && ensure_packages bbstime-no-such-package" 2>&1)" ||
  status=$?
[ "$status" -eq 1 ] || fail "status $status, not 1"
grep -q 'missing: bbstime-no-such-package' <<<"$errors" || fail "the missing package is not named:"$'\n'"$errors"
calls="$(cat "$scratch/sudo.calls" 2>/dev/null || true)"
[ "$calls" = "-n true" ] || fail "sudo and apt-get were asked:"$'\n'"$calls"

passed "ensure_packages without sudo's consent"
