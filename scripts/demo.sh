#!/usr/bin/env bash
# Builds the library and runs a small Direct3D 9 program through it under Wine (on Wine's real
# d3d9, on a virtual X display), then shows what it rendered.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'wine_env_stop; rm -rf "$work"' EXIT
wine_env_start

echo "demo: running render_demo.exe through build/bin/d3d9.dll"
report=$(bash "$root/scripts/run-render-demo.sh" library "$root/build/bin" "$work") || {
  status=$?
  echo "$report"
  echo "demo: render_demo.exe failed (exit code $status)" >&2
  exit "$status"
}
echo "$report"
pixel=$(sed -n 's/^pixel=//p' <<<"$report")
wrapped=$(sed -n 's/^wrapped=//p' <<<"$report")
if [ "$wrapped" = 1 ]; then
  echo "demo: the program drew pixel $pixel (AARRGGBB) with the library in front of Wine's d3d9"
else
  echo "demo: the program drew pixel $pixel, but the library was not in front of Wine's d3d9" >&2
  exit 1
fi
