#!/usr/bin/env bash
# The examples the reference shows are the files the tests run: each fixture given must stand in
# the reference, whole and unchanged, as one fenced block (``` lines around it).
#   examples_shown.sh <reference.md> <fixture>...
set -euo pipefail
reference=$1
shift
[ -f "$reference" ] || { echo "examples_shown: no reference at $reference" >&2; exit 1; }

blocks=$(mktemp -d)
trap 'rm -rf "$blocks"' EXIT
# Block n goes to $blocks/n, without its fence lines.
awk -v dir="$blocks" '
  /^```/ { if (inside) { inside = 0; close(file) } else { inside = 1; file = dir "/" ++n; printf "" > file }; next }
  inside { print > file }
' "$reference"

missing=()
for fixture in "$@"; do
  found=0
  for block in "$blocks"/*; do
    [ -f "$block" ] || continue
    if cmp -s "$fixture" "$block"; then found=1; break; fi
  done
  [ "$found" = 1 ] || missing+=("$fixture")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "examples_shown: $reference does not show, as a fenced block, exactly:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "examples_shown: the reference shows all $# examples the tests run"
