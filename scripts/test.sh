#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
cd "$root/build"
ctest --output-on-failure --timeout 120 -j4 "$@"
