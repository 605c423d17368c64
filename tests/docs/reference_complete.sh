#!/usr/bin/env bash
# The reference names every key and section the settings readers look up. The names are taken
# from the readers themselves: every string literal of a reader source (a source that calls the
# value readers or composes section names) that is a plain name, which covers their key tables,
# the keys of their calls and the section prefixes they compose. Each must stand in the
# reference in backticks, as `Name` or `[Name`.
#   reference_complete.sh <folder of the reader sources> <reference.md>
set -euo pipefail
sources=$1
reference=$2

[ -f "$reference" ] || { echo "reference_complete: no reference at $reference" >&2; exit 1; }
readers_pattern='\b(Read(Long|Bool|Text|Hex32)|AcceptKeys|GetSectionSize|HexSectionName8?)\('
mapfile -t readers < <(grep -lE "$readers_pattern" "$sources"/*.cpp || true)
if [ "${#readers[@]}" -eq 0 ]; then
  echo "reference_complete: no reader sources found in $sources" >&2
  exit 1
fi

# Literals outside comments and include lines; names only (letters and digits, a letter first).
mapfile -t names < <(
  sed -e '/^[[:space:]]*#include/d' -e 's,[[:space:]]//.*$,,' -e 's,^[[:space:]]*//.*$,,' "${readers[@]}" |
    grep -o '"[^"\\]*"' | tr -d '"' | grep -E '^[A-Za-z][A-Za-z0-9]*$' | sort -u
)
if [ "${#names[@]}" -eq 0 ]; then
  echo "reference_complete: no names found in ${readers[*]}" >&2
  exit 1
fi

missing=()
for name in "${names[@]}"; do
  grep -qE "\`\\[?${name}([^A-Za-z0-9]|$)" "$reference" || missing+=("$name")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "reference_complete: $reference does not name, in backticks:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "reference_complete: all ${#names[@]} names of ${#readers[@]} reader sources are in the reference"
