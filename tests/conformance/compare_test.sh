#!/usr/bin/env bash
# The comparison of a conformance run with Wine's d3d9 alone (scripts/conformance_compare.pl) on
# small outputs: each case gives Wine alone's lines, the run's lines and whether the run passes.
set -euo pipefail
compare=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/list" <<'EOF'
library device.c:100 | Got unexpected hr 0x1. | a timing line
library some device.c:200,210 | *window has pixel format #, expected # | a moment that passes
scripts device.c:300-310 | Invalid refcount. Expected # got # | the replacements' references
library device.c:test_listed | counts | a function whose counts may differ
EOF

# Lines as the test program prints them (CRLF), and the summary that ends a run.
fail() { printf 'device.c:%s: Test failed: %s\r\n' "$1" "$2"; }
counts() { printf 'conformance: device %s: %s executed, %s skipped\r\n' "$1" "$2" "$3"; }
left_out() { printf 'device.c:9: Tests skipped: %s left out: why.\r\nconformance: device %s: left out\r\n' "$1" "$1"; }
summary() { printf '0104:device: %s tests executed (0 marked as todo, 0 as flaky, %s failures), %s skipped.\r\n' "$1" "$2" "$3"; }
functions() { counts test_a 10 0; counts test_b 20 1; counts test_listed 5 0; }

failed=0
check() { # NAME pass|fail RUN WINE-OUTPUT RUN-OUTPUT
  printf '%s' "$4" >"$tmp/wine"
  printf '%s' "$5" >"$tmp/run"
  local got=pass
  perl "$compare" "$3" "$tmp/list" "$tmp/wine" "$tmp/run" >"$tmp/out" || got=fail
  if [ "$got" = "$2" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected the run to $2, it did $got"
    sed 's/^/     /' "$tmp/out"
    failed=1
  fi
}

wine=$(functions; summary 36 0 1)
check "the same output" pass library "$wine" "$wine"
check "a failure Wine alone does not have" fail library "$wine" "$(fail 50 'Got 1.'; functions; summary 36 1 1)"
check "an address that differs" pass library "$(fail 50 'Got 0012f0a0.'; functions; summary 36 1 1)" \
  "$(fail 50 'Got 0034b0c0.'; functions; summary 36 1 1)"
check "a failure more often than Wine alone" fail library "$(fail 50 'Got 1.'; functions; summary 36 1 1)" \
  "$(fail 50 'Got 1.'; fail 50 'Got 2.'; functions; summary 36 2 1)"
check "a listed line with the listed message" pass library "$wine" \
  "$(fail 100 'Got unexpected hr 0x1.'; functions; summary 36 1 1)"
check "a listed line with an error code" fail library "$wine" \
  "$(fail 100 'Got unexpected hr 0x8876086c.'; functions; summary 36 1 1)"
check "a listed line with a message Wine alone prints there" pass library \
  "$(fail 100 'Got unexpected query result 0xffffffff.'; functions; summary 36 1 1)" \
  "$(fail 100 'Got unexpected query result 0xffffffff.'; fail 100 'Got unexpected query result 0xffffffff.'; functions; summary 36 2 1)"
check "some lines of a group" pass library "$wine" \
  "$(fail 210 'second window has pixel format 5, expected 1'; functions; summary 36 1 1)"
check "every line of a group" fail library "$wine" \
  "$(fail 200 'window has pixel format 5, expected 1'; fail 210 'second window has pixel format 5, expected 1'; functions; summary 36 2 1)"
check "a line listed for the scripts run, in the scripts run" pass scripts "$wine" \
  "$(fail 305 'Invalid refcount. Expected 6 got 7'; functions; summary 36 1 1)"
check "a line listed for the scripts run, in the idle run" fail library "$wine" \
  "$(fail 305 'Invalid refcount. Expected 6 got 7'; functions; summary 36 1 1)"
check "a function that executes fewer checks" fail library "$wine" \
  "$(counts test_a 9 0; counts test_b 20 1; counts test_listed 5 0; summary 35 0 1)"
check "a function that skips more" fail library "$wine" \
  "$(counts test_a 10 1; counts test_b 20 1; counts test_listed 5 0; summary 36 0 2)"
check "a function whose counts are listed" pass library "$wine" \
  "$(counts test_a 10 0; counts test_b 20 1; counts test_listed 3 0; summary 34 0 1)"
check "a function left out of the run" pass scripts "$wine" \
  "$(counts test_a 10 0; left_out test_b; counts test_listed 5 0; summary 16 0 1)"
check "checks outside the functions" fail library "$wine" "$(functions; summary 37 0 1)"
exit "$failed"
