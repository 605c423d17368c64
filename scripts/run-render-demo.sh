#!/usr/bin/env bash
# Runs render_demo.exe under Wine from a folder of its own and prints what it reports.
#   run-render-demo.sh wine    BIN_DIR WORK_DIR [ARG...]   on Wine's own d3d9
#   run-render-demo.sh library BIN_DIR WORK_DIR [ARG...]   through the library's d3d9.dll next to it
# BIN_DIR holds render_demo.exe and d3d9.dll; WORK_DIR is made and filled here (what the caller
# put there already, such as override folders or shader scripts, stays). The ARGs go to the
# program. WINEPREFIX and DISPLAY come from the caller (scripts/wine-env.sh). The exit code is
# the program's.
set -euo pipefail
mode=$1 bin=$2 work=$3
shift 3

mkdir -p "$work"
cp "$bin/render_demo.exe" "$work/"
case "$mode" in
  wine)
    overrides="d3d9=b"
    ;;
  library)
    # Wine loads a d3d9.dll from the program's folder only with the n,b override; the settings
    # file in the working folder names the program, so the library patches the real runtime.
    overrides="d3d9=n,b"
    cp "$bin/d3d9.dll" "$work/"
    printf '[General]\r\nDefModuleName=render_demo.exe\r\n' >"$work/DX9Settings.ini"
    ;;
  *)
    echo "run-render-demo.sh: unknown mode '$mode' (wine or library)" >&2
    exit 2
    ;;
esac

cd "$work"
status=0
WINEDLLOVERRIDES="$overrides" wine ./render_demo.exe "$@" >stdout.txt || status=$?
tr -d '\r' <stdout.txt
exit "$status"
