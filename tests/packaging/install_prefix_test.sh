#!/usr/bin/env bash
# cmake --install with --prefix puts every file, the service unit too, under that
# prefix and nowhere else, whatever prefix the build was configured for.
# usage: install_prefix_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"
# shellcheck source=tests/support/checks.sh
source "$source/tests/support/checks.sh"
make_scratch install
prefix="$scratch/prefix"

log="$(cmake --install "$build" --prefix "$prefix" 2>&1)" || fail "cmake --install:"$'\n'"$log"

expected="$scratch/expected" actual="$scratch/actual"
cat >"$expected" <<'LIST'
bin/bbstime
lib/systemd/system/bbstime@.service
lib/sysusers.d/bbstime.conf
share/doc/bbstime/changelog.gz
share/doc/bbstime/copyright
share/doc/bbstime/examples/GOODBYE.SCR
share/doc/bbstime/examples/STAMPED/GOODBYE.SCR
share/doc/bbstime/examples/STAMPED/WELCOME.SCR
share/doc/bbstime/examples/TIME.INI
share/doc/bbstime/examples/WELCOME.SCR
share/man/man1/bbstime.1.gz
LIST
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$actual"
diff -u "$expected" "$actual" || fail "files under the prefix differ (- expected, + installed)"

# Every file the install wrote, by its own account, is under the prefix.
manifest="$build/install_manifest.txt"
if [ -f "$manifest" ]; then
  outside="$(grep -v "^$prefix/" "$manifest" || true)"
  [ -z "$outside" ] || fail "installed outside $prefix:"$'\n'"$outside"
  [ "$(grep -c "" "$manifest")" -eq "$(grep -c "" "$expected")" ] || fail "the manifest lists $(grep -c "" "$manifest") files"
else
  fail "no install_manifest.txt after the install"
fi

readelf -S "$prefix/bin/bbstime" | grep -c '\.comment' >/dev/null && fail "the installed binary keeps .comment"
gzip -t "$prefix/share/man/man1/bbstime.1.gz" || fail "the man page is not gzipped"

passed "install stays in its prefix" "$prefix"
