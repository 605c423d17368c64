#!/usr/bin/env bash
# Builds the library and runs a small Direct3D 9 program through it under Wine (on Wine's real
# d3d9, on a virtual X display), then shows what it rendered: once as the game draws it, once
# with an override file that replaces its pixel shader. The frames are saved in build/demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'wine_env_stop; rm -rf "$work"' EXIT
wine_env_start

images=$root/build/demo
rm -rf "$images"
mkdir -p "$images"
value() { sed -n "s/^$1=//p" <<<"$2"; }

# Runs render_demo.exe through the library in the game folder $work/$1 and saves its frame.
run() {
  local report status=0
  report=$(bash "$root/scripts/run-render-demo.sh" library "$root/build/bin" "$work/$1" --crc --save frame.png) ||
    status=$?
  echo "$report"
  if [ "$status" != 0 ]; then
    echo "demo: render_demo.exe failed (exit code $status)" >&2
    exit "$status"
  fi
  if [ "$(value wrapped "$report")" != 1 ]; then
    echo "demo: the library was not in front of Wine's d3d9" >&2
    exit 1
  fi
  cp "$work/$1/frame.png" "$images/$1.png"
  report_of_run=$report
}

echo "demo: running render_demo.exe through build/bin/d3d9.dll"
run game
game_pixel=$(value pixel "$report_of_run")
ps_crc=$(value ps_crc "$report_of_run")
echo "demo: the program drew pixel $game_pixel (AARRGGBB) with the library in front of Wine's d3d9"

# The fix: a replacement for the program's pixel shader, named after the CRC-32 of its byte code.
fix=ShaderOverride/PixelShaders/$ps_crc.txt
mkdir -p "$work/fixed/$(dirname "$fix")"
cp "$root/tests/e2e/shader_fixtures/more_green_ps.txt" "$work/fixed/$fix"
echo
echo "demo: running it again with the override file ${fix//\//\\}:"
sed 's/^/    /' "$work/fixed/$fix"
run fixed
fixed_pixel=$(value pixel "$report_of_run")

echo
echo "demo: the game's pixel: $game_pixel  saved in $images/game.png"
echo "demo: the fixed pixel:  $fixed_pixel  saved in $images/fixed.png"
if [ "$fixed_pixel" = "$game_pixel" ]; then
  echo "demo: the override file did not change the pixel shader" >&2
  exit 1
fi
