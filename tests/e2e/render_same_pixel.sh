#!/usr/bin/env bash
# render_demo.exe draws the same pixel on Wine's own d3d9 and through the library, and the
# second run really went through the library.
#   render_same_pixel.sh RUN_SCRIPT BIN_DIR
set -euo pipefail
run=$1 bin=$2
: "${DISPLAY:?needs the X display of scripts/wine-env.sh}"
: "${WINEPREFIX:?needs the Wine prefix of scripts/wine-env.sh}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The shader's constants add up to (0.8, 0.2, 0.4, 0.8): CC CC 33 66 as A R G B.
expected_pixel=CCCC3366
expected_background=FF102030

fail() { echo "FAIL: $*" >&2; exit 1; }
value() { sed -n "s/^$1=//p" <<<"$2"; }

plain=$(bash "$run" wine "$bin" "$work/plain") || fail "render_demo on Wine's d3d9 exited $?"$'\n'"$plain"
echo "--- Wine's d3d9:"$'\n'"$plain"
through=$(bash "$run" library "$bin" "$work/through") || fail "render_demo through the library exited $?"$'\n'"$through"
echo "--- through the library:"$'\n'"$through"

[ "$(value pixel "$plain")" = "$expected_pixel" ] || fail "Wine's d3d9 drew $(value pixel "$plain"), not $expected_pixel"
[ "$(value background "$plain")" = "$expected_background" ] || fail "Wine's d3d9 cleared to $(value background "$plain")"
[ "$(value wrapped "$plain")" = 0 ] || fail "without the library the factory is not Wine's own"
[ "$(value patched "$plain")" = 0 ] || fail "without the library Wine's Direct3DCreate9 is redirected"

[ "$(value pixel "$through")" = "$(value pixel "$plain")" ] || fail "the library run drew $(value pixel "$through")"
[ "$(value background "$through")" = "$(value background "$plain")" ] || fail "the library run cleared to $(value background "$through")"
[ "$(value wrapped "$through")" = 1 ] || fail "the library run got Wine's own factory: the library was not in front"
[ "$(value patched "$through")" = 1 ] || fail "the library did not redirect Wine's Direct3DCreate9"
case "$(value factory "$through")" in
  *\\through\\d3d9.dll) ;;
  *) fail "the library run's factory comes from $(value factory "$through"), not the d3d9.dll next to the program" ;;
esac
echo "PASS: the same pixel $expected_pixel on Wine's d3d9 and through the library"
