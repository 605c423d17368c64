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
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started_xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  wine cmd /c exit 0 >/dev/null 2>&1 || true
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$started_xvfb_pid" ]; then
    kill "$started_xvfb_pid" 2>/dev/null || true
    wait "$started_xvfb_pid" 2>/dev/null || true
  fi
}
