#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks what a sysop gets: the
# control fields, the exact file list, lintian's verdict, a hardened binary that runs
# from there, --check on the shipped examples (which must change nothing), --once on a
# copy of them, and a service unit that systemd-analyze accepts and rates, whose system
# call filter lets through every call the program makes.
# usage: unpack_test.sh build/bbstime_<version>_<arch>.deb
set -euo pipefail

deb="$(realpath "$1")"
# shellcheck source=tests/support/checks.sh
source "$(dirname "$0")/../support/checks.sh"
make_scratch unpack

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = bbstime ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
version="$(field Version)"
[ "$(basename "$deb")" = "bbstime_${version}_$(field Architecture).deb" ] || fail "file name $(basename "$deb")"
field Depends | grep -q 'libc6 (>= ' || fail "Depends lacks libc6: '$(field Depends)'"
field Depends | grep -q 'libstdc++6' || fail "Depends lacks libstdc++6: '$(field Depends)'"
description="$(field Description)"
[ "$(printf '%s\n' "$description" | head -n 1 | wc -c)" -le 81 ] || fail "short description too long"
[ "$(printf '%s\n' "$description" | wc -l)" -ge 5 ] || fail "no long description"
field Section | grep -qx comm || fail "Section is '$(field Section)'"
# Installed-Size as Debian sums a package's tree (dpkg-gencontrol): each file and link
# in whole KiB, 1 KiB for every other entry, the maintainer scripts and their DEBIAN
# folder included. It must not count folders as the build's file system stores them.
dpkg-deb -e "$deb" "$scratch/control"
debian_sum="$( (dpkg-deb -c "$deb" | awk '{ print substr($1, 1, 1), $3 }'
  for script in "$scratch"/control/*; do
    case "$(basename "$script")" in control | md5sums) ;; *) echo "- $(stat -c %s "$script")" ;; esac
  done
  echo "d 0") | awk '$1 == "-" || $1 == "l" { total += int(($2 + 1023) / 1024); next } { total += 1 } END { print total }')"
[ "$(field Installed-Size)" = "$debian_sum" ] ||
  fail "Installed-Size is $(field Installed-Size), Debian's sum of the package is $debian_sum"
field Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer is '$(field Maintainer)'"

# --- the file list: type and mode, owner, path
expected="$scratch/expected" actual="$scratch/actual"
cat >"$expected" <<'LIST'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/bbstime
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/systemd/
drwxr-xr-x root/root ./usr/lib/systemd/system/
-rw-r--r-- root/root ./usr/lib/systemd/system/bbstime@.service
drwxr-xr-x root/root ./usr/lib/sysusers.d/
-rw-r--r-- root/root ./usr/lib/sysusers.d/bbstime.conf
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/bbstime/
-rw-r--r-- root/root ./usr/share/doc/bbstime/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/bbstime/copyright
drwxr-xr-x root/root ./usr/share/doc/bbstime/examples/
-rw-r--r-- root/root ./usr/share/doc/bbstime/examples/GOODBYE.SCR
drwxr-xr-x root/root ./usr/share/doc/bbstime/examples/STAMPED/
-rw-r--r-- root/root ./usr/share/doc/bbstime/examples/STAMPED/GOODBYE.SCR
-rw-r--r-- root/root ./usr/share/doc/bbstime/examples/STAMPED/WELCOME.SCR
-rw-r--r-- root/root ./usr/share/doc/bbstime/examples/TIME.INI
-rw-r--r-- root/root ./usr/share/doc/bbstime/examples/WELCOME.SCR
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/bbstime
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/bbstime.1.gz
LIST
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3,3 >"$actual"
diff -u "$expected" "$actual" || fail "file list differs (- expected, + packaged)"
# Every file and folder carries the time of the last commit, not of the build.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  stamp="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M')"
  dpkg-deb -c "$deb" | awk '{ print $4, $5 }' | sort -u | grep -vx "$stamp" &&
    fail "file times other than $stamp (SOURCE_DATE_EPOCH)"
fi

# --- lintian at its strictest: no tag at all, every accepted one answered in the overrides
if command -v lintian >/dev/null; then
  report="$(lintian --pedantic --info --display-experimental "$deb" 2>&1 | grep -E '^[EWIPX]: ' || true)"
  [ -z "$report" ] || fail "lintian --pedantic:"$'\n'"$report"
else
  echo "SKIPPED: lintian (not installed)"
fi

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
binary="$root/usr/bin/bbstime"
examples="$root/usr/share/doc/bbstime/examples"
copyright="$root/usr/share/doc/bbstime/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "copyright is not in the machine-readable format"
grep -qE '^Copyright: [0-9]{4}.* the bbstime authors$' "$copyright" || fail "copyright lacks the Copyright: line"
grep -q '^ Permission is hereby granted, free of charge' "$copyright" || fail "copyright lacks the licence text"
zcat "$root/usr/share/doc/bbstime/changelog.gz" | head -n 1 | grep -qx "bbstime ($version) unstable; urgency=medium" ||
  fail "changelog.gz does not open with version $version"
grep -qx 'u bbs - "bbstime board clock" /nonexistent /usr/sbin/nologin' "$root/usr/lib/sysusers.d/bbstime.conf" ||
  fail "sysusers.d entry for bbs:"$'\n'"$(cat "$root/usr/lib/sysusers.d/bbstime.conf")"

# --- the binary is hardened. Debian 12's C library start files carry no IBT/SHSTK mark,
# so no program linked there gets one; the instructions of -fcf-protection are checked.
# Where the compiler proved every checked call safe, no sign of _FORTIFY_SOURCE is left
# in the binary: the hardening_flags ctest checks that flag on every source instead.
# Debian 13's tool also asks for branch protection, which it finds only in AArch64
# binaries; Debian 12's does not know the option.
if command -v hardening-check >/dev/null; then
  skip=(--nocfprotection --nofortify)
  # Read whole: grep -q would end the pipe early, which pipefail takes for a failure.
  options="$(hardening-check --help 2>&1 || true)"
  if [ "$(dpkg --print-architecture)" != arm64 ] && grep -q -- --nobranchprotection <<<"$options"; then
    skip+=(--nobranchprotection)
  fi
  report="$(hardening-check "${skip[@]}" "$root/usr/bin/bbstime" 2>&1)" ||
    fail "hardening-check:"$'\n'"$report"
else
  echo "SKIPPED: hardening-check (no devscripts)"
fi
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  objdump -d "$root/usr/bin/bbstime" | grep -c endbr64 >/dev/null || fail "no -fcf-protection (endbr64) in the binary"
fi
readelf -S "$root/usr/bin/bbstime" | grep -c '\.comment' >/dev/null && fail "the binary keeps a .comment section"

# --- the unpacked binary runs
out="$("$binary" --version)" || fail "--version exit status $?"
[ "$out" = "bbstime $version" ] || fail "--version printed '$out', the package is $version"

# --- --check on the shipped examples changes nothing there
snapshot() { (cd "$examples" && find . -printf '%p %y %s %T@ %m\n' | sort && find . -type f -exec md5sum {} + | sort); }
before="$(snapshot)"
set +e
check_out="$(cd "$examples" && "$binary" --check 2>"$scratch/check.err")"
check_status=$?
set -e
[ "$check_status" -eq 0 ] ||
  fail "--check on the examples: status $check_status"$'\n'"$check_out"$'\n'"$(cat "$scratch/check.err")"
for template in WELCOME.SCR GOODBYE.SCR; do
  grep -q "^$template: .*; ok\$" <<<"$check_out" || fail "--check does not find $template ok:"$'\n'"$check_out"
done
grep -q 'would stamp 2 copies' <<<"$check_out" || fail "--check verdict:"$'\n'"$check_out"
[ "$before" = "$(snapshot)" ] || fail "--check changed the examples folder"

# --- --once on a copy of the examples stamps the time of the clock into every copy
board="$scratch/board"
cp -R "$examples/." "$board"
# libfaketime itself: the faketime wrapper's semaphore can clash between parallel runs.
libfaketime="$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)"
(cd "$board" && LD_PRELOAD="$libfaketime" FAKETIME='@2026-12-21 14:35:10' "$binary" --once) ||
  fail "--once: status $?"
for name in WELCOME.SCR GOODBYE.SCR; do
  expected_copy="$(sed 's/00:00 XX/02:35 PM/g' "$board/$name")"
  [ "$(cat "$board/STAMPED/$name")" = "$expected_copy" ] || fail "--once did not stamp STAMPED/$name"
done

# --- the service unit, verified against the unpacked binary and man page, and rated
rating=""
unit="$root/usr/lib/systemd/system/bbstime@.service"
grep -qx 'ExecStart=/usr/bin/bbstime' "$unit" || fail "ExecStart is not /usr/bin/bbstime"
# The program's own start-up checks the set; a failed ExecStartPre= would be restarted
# whatever its status, as RestartPreventExitStatus= reads only the main process's.
grep -q '^ExecStartPre=' "$unit" && fail "an ExecStartPre= is restarted after any failure"
grep -qx 'ExecReload=/usr/bin/bbstime --check' "$unit" || fail "a reload is not checked first"
# No program outside the Essential set: a minimal system has no /bin/kill (procps).
grep -E '^Exec[A-Za-z]*=' "$unit" | grep -vE '=(/usr/bin/bbstime|/bin/sh) ' | grep -vx 'ExecStart=/usr/bin/bbstime' &&
  fail "the unit runs a program the package does not depend on"
grep -qx 'Type=notify' "$unit" || fail "the unit is not Type=notify"
if command -v systemd-analyze >/dev/null; then
  sed "s|=/usr/bin/bbstime|=$binary|" "$unit" >"$scratch/bbstime@.service"
  if ! report="$(cd "$scratch" && MANPATH="$root/usr/share/man" systemd-analyze verify ./bbstime@.service 2>&1)" ||
    [ -n "$report" ]; then
    fail "systemd-analyze verify:"$'\n'"$report"
  fi
  cp "$unit" "$scratch/bbstime@srv-bbs.service"
  rating="$(cd "$scratch" && systemd-analyze security --offline=true --no-pager ./bbstime@srv-bbs.service 2>&1 |
    sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')"
  [ -n "$rating" ] && awk -v r="$rating" 'BEGIN { exit !(r <= 1.5) }' ||
    fail "systemd-analyze security rates the unit '${rating:-?}' (at most 1.5)"
  bash "$(dirname "$0")/syscall_filter_test.sh" "$unit" "$binary" "$examples" || fail "the system call filter"
else
  echo "SKIPPED: systemd-analyze verify and security (no systemd-analyze here)"
fi

passed "unpack test" "$(basename "$deb")${rating:+, exposure $rating}"
