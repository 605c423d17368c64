#!/usr/bin/env bash
# Runs a Windows program under the project's Wine prefix (the emulator of the cross build).
# The environment of scripts/test.sh (WINEPREFIX, DISPLAY) is inherited when present.
: "${WINEPREFIX:=${PROJECT_WINEPREFIX:-$HOME/.wine-d3d9proxy}}"
export WINEPREFIX WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
