#!/usr/bin/env bash
# A game that imports a name the runtime's d3d9.dll exports does not start where the library
# lacks it ("entry point not found"). The export table must name the library Varnoset.dll and
# hold exactly these exports under these ordinals: the first ten in alphabetical order, the rest
# under Windows 10's own numbers, and nothing at the numbers of its unnamed exports (16 to 19, 22
# and 23: Direct3D9ForceHybridEnumeration is 16), which programs look up by number.
#   dll_exports.sh OBJDUMP DLL
set -euo pipefail
objdump=$1 dll=$2
expected="Varnoset.dll
1 CBTProc
2 D3DPERF_BeginEvent
3 D3DPERF_EndEvent
4 D3DPERF_GetStatus
5 D3DPERF_QueryRepeatFrame
6 D3DPERF_SetMarker
7 D3DPERF_SetOptions
8 D3DPERF_SetRegion
9 Direct3DCreate9
10 Direct3DCreate9Ex
20 Direct3DCreate9On12
21 Direct3DCreate9On12Ex
24 Direct3DShaderValidatorCreate9
25 PSGPError
26 PSGPSampleTexture
34 DebugSetLevel
35 DebugSetMute
36 Direct3D9EnableMaximizedWindowedModeShim"
table=$("$objdump" -p "$dll")
base=$(sed -n 's/^Ordinal Base[[:space:]]*//p' <<<"$table")
actual=$(
  sed -n 's/^Name[[:space:]]\{1,\}[0-9a-fA-F]\{1,\}[[:space:]]\{1,\}//p' <<<"$table"
  # objdump numbers each name by its ordinal less the base.
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*\([0-9]\{1,\}\)\][[:space:]]\{1,\}\(.*\)$/\1 \2/p' <<<"$table" |
    while read -r index name; do echo "$((index + base)) $name"; done | sort -n
)
echo "$actual"
if [ "$actual" != "$expected" ]; then
  echo "expected exactly:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
