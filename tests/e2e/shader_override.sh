#!/usr/bin/env bash
# Shader replacement through the library on Wine's d3d9: override files named after the CRC-32
# of render_demo's shaders, and a pixel shader script, change what it draws.
#   shader_override.sh RUN_SCRIPT BIN_DIR CASE...
# Each CASE is a game folder made from the fixtures (see set_up below) and the pixels expected.
set -euo pipefail
run=$1 bin=$2
shift 2
fixtures=$(cd "$(dirname "$0")/shader_fixtures" && pwd)
reference=$(cd "$(dirname "$0")/../../docs" && pwd)/settings.md
: "${DISPLAY:?needs the X display of scripts/wine-env.sh}"
: "${WINEPREFIX:?needs the Wine prefix of scripts/wine-env.sh}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
value() { sed -n "s/^$1=//p" <<<"$2"; }

# Colours as AARRGGBB. The game draws c0 + c1 = (0.8, 0.2, 0.4, 0.8) over a clear of FF102030.
game_colour=CCCC3366
clear_colour=FF102030
# more_green_ps.txt: c0 + (0.2, 0.6, 0.2, 0.2) = (0.8, 0.6, 0.4, 1.0).
more_green_colour=FFCC9966
# PSscript.lua: the game's shader with c1 = (0.2, 0.8, 0.2, 0.0), so (0.8, 0.8, 0.4, 0.8).
script_colour=CCCCCC66
# solid_colour_ps.txt: (1, 0, 1, 1).
magenta=FFFF00FF

# The folders are scanned when the library loads, so the names must be known before the run
# that uses them: a first run on Wine's own d3d9 reports the CRC-32 of each shader and writes
# their byte code, as a game's compiled shader files hold it, to vs.bin and ps.bin.
game=$(bash "$run" wine "$bin" "$work/crc" --crc --code) || fail "render_demo --crc exited $?"$'\n'"$game"
vs_crc=$(value vs_crc "$game")
ps_crc=$(value ps_crc "$game")
[[ $vs_crc =~ ^[0-9A-F]{8}$ && $ps_crc =~ ^[0-9A-F]{8}$ ]] || fail "no shader CRCs in:"$'\n'"$game"
[ "$vs_crc" != "$ps_crc" ] || fail "both shaders have the CRC $vs_crc"
[ "$(value pixel "$game")" = "$game_colour" ] || fail "Wine's d3d9 drew $(value pixel "$game")"
echo "shader CRCs: vertex $vs_crc, pixel $ps_crc"

# The override file name of the byte code in file $1, by the command the reference gives
# (its one line that starts with "python3 -c", applied to the file in place of shader.bin).
name_by_reference() {
  local command
  command=$(grep -m1 -E '^ +python3 -c ' "$reference" | sed -e 's/^ *//' -e 's/ shader\.bin$//') ||
    fail "no python3 command in $reference"
  eval "$command \"\$1\""
}

# Fills the game folder $1 for case $2 and sets the pixel and the background expected there,
# and what to look at after the run (after_run: a command on the game folder, or true).
expect() { want_pixel=$1 want_background=$2 after_run=true; }
# The logging script's file holds the game's pixel shader: its version and its def of c1.
check_log() {
  local log=$1/shaders_ps.txt
  [ -s "$log" ] || fail "logging_script: no $log"
  grep -q '^ *ps_2_0' "$log" && grep -q '^ *def c1' "$log" || fail "logging_script: $log holds:"$'\n'"$(cat "$log")"
}
set_up() {
  local dir=$1 vs=$1/ShaderOverride/VertexShaders ps=$1/ShaderOverride/PixelShaders
  mkdir -p "$vs" "$ps"
  case $2 in
    unmatched_file)  # named after a CRC one bit away from the pixel shader's
      cp "$fixtures/more_green_ps.txt" "$ps/$(printf '%08X' $((0x$ps_crc ^ 1))).txt"
      expect $game_colour $clear_colour ;;
    pixel_file)
      cp "$fixtures/more_green_ps.txt" "$ps/$ps_crc.txt"
      expect $more_green_colour $clear_colour ;;
    lower_case_name)
      cp "$fixtures/more_green_ps.txt" "$ps/${ps_crc,,}.txt"
      expect $more_green_colour $clear_colour ;;
    vertex_file)  # the triangle leaves the middle and covers the corner
      cp "$fixtures/moved_vs.txt" "$vs/$vs_crc.txt"
      expect $clear_colour $game_colour ;;
    named_by_command)  # named by the reference's command from the byte code alone
      local name
      name=$(name_by_reference "$work/crc/ps.bin") || fail "named_by_command: the command failed"
      [[ $name =~ ^[0-9A-F]{8}\.txt$ ]] || fail "named_by_command: the command printed '$name'"
      cp "$fixtures/more_green_ps.txt" "$ps/$name"
      expect $more_green_colour $clear_colour ;;
    solid_colour_file)
      cp "$fixtures/solid_colour_ps.txt" "$ps/$ps_crc.txt"
      expect $magenta $clear_colour ;;
    broken_file)  # does not assemble: the game keeps its own shader
      cp "$fixtures/broken_ps.txt" "$ps/$ps_crc.txt"
      expect $game_colour $clear_colour ;;
    script)
      cp "$fixtures/PSscript.lua" "$dir/"
      expect $script_colour $clear_colour ;;
    script_usepres)  # the same text ending in the marker, as a comment line: it still assembles
      sed 's|\.\. "\\n" end$|.. "\\n// usepres" end|' "$fixtures/PSscript.lua" >"$dir/PSscript.lua"
      grep -q '// usepres" end$' "$dir/PSscript.lua" || fail "script_usepres: the marker was not added"
      expect $script_colour $clear_colour ;;
    logging_script)  # writes the disassembly and returns nothing: the game's shader stays
      cp "$fixtures/logging_PSscript.lua" "$dir/PSscript.lua"
      expect $game_colour $clear_colour
      after_run=check_log ;;
    file_beats_script)
      cp "$fixtures/PSscript.lua" "$dir/"
      cp "$fixtures/more_green_ps.txt" "$ps/$ps_crc.txt"
      expect $more_green_colour $clear_colour ;;
    script_after_broken_file)
      cp "$fixtures/PSscript.lua" "$dir/"
      cp "$fixtures/broken_ps.txt" "$ps/$ps_crc.txt"
      expect $script_colour $clear_colour ;;
    *) fail "unknown case $2" ;;
  esac
}

# The unsigned little-endian integer of $3 bytes at offset $2 of file $1.
number_at() { od -An -tu"$3" -j "$2" -N"$3" "$1" | tr -d ' '; }
byte_at() { printf '%02X' "$(number_at "$1" "$2" 1)"; }

# The saved frame holds what was read back: the middle pixel of the BMP that D3DX writes
# (24 bits, rows bottom-up, each padded to four bytes, blue first) has the pixel's RGB.
check_saved_middle() {
  local file=$1 expected=$2
  [ -s "$file" ] || fail "no image saved at $file"
  [ "$(head -c2 "$file")" = BM ] || fail "$file is not a BMP"
  local data width height bits
  data=$(number_at "$file" 10 4) width=$(number_at "$file" 18 4)
  height=$(number_at "$file" 22 4) bits=$(number_at "$file" 28 2)
  [ "$bits" = 24 ] || fail "$file has $bits bits a pixel, not 24"
  local x=$((width / 2)) y=$((height / 2)) pitch=$(((width * 3 + 3) / 4 * 4))
  local at=$((data + (height - 1 - y) * pitch + x * 3))
  local rgb
  rgb=$(byte_at "$file" $((at + 2)))$(byte_at "$file" $((at + 1)))$(byte_at "$file" "$at")
  [ "$rgb" = "${expected:2}" ] || fail "the saved frame's middle is $rgb, not ${expected:2}"
}

for name in "$@"; do
  dir=$work/$name
  set_up "$dir" "$name"
  report=$(bash "$run" library "$bin" "$dir" --save frame.bmp) || fail "$name: render_demo exited $?"$'\n'"$report"
  [ "$(value wrapped "$report")" = 1 ] || fail "$name: the library was not in front"$'\n'"$report"
  pixel=$(value pixel "$report") background=$(value background "$report")
  [ "$pixel" = "$want_pixel" ] || fail "$name: pixel $pixel, expected $want_pixel"
  [ "$background" = "$want_background" ] || fail "$name: background $background, expected $want_background"
  check_saved_middle "$dir/frame.bmp" "$want_pixel"
  "$after_run" "$dir"
  echo "ok: $name: pixel $pixel, background $background"
done
echo "PASS: $*"
