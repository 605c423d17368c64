# Sourced by the run scripts: a 32-bit Wine prefix of the project's own, one persistent
# wineserver and an Xvfb display, and the shut-down of exactly what was started here.
WINEPREFIX="${PROJECT_WINEPREFIX:-$HOME/.wine-d3d9proxy}"
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all
started_xvfb_pid=""

wine_env_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: making the prefix $WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -u >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p
  # Xvfb picks a free display itself and writes its number once it accepts connections, so that
  # environments started at the same moment never share one.
  local numfile n=""
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  started_xvfb_pid=$!
  for _ in $(seq 100); do
    n=$(tr -dc 0-9 <"$numfile")
    [ -n "$n" ] && break
    sleep 0.1
  done
  rm -f "$numfile"
  [ -n "$n" ] || { echo "wine: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
  wine cmd /c exit 0 >/dev/null 2>&1 || true
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$started_xvfb_pid" ]; then
    kill "$started_xvfb_pid" 2>/dev/null || true
    wait "$started_xvfb_pid" 2>/dev/null || true
  fi
}
