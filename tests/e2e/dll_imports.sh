#!/usr/bin/env bash
# The launcher's hook maps d3d9.dll into every program: its import table may name only
# Windows' own KERNEL32, USER32 and msvcrt. Everything else is loaded at run time.
#   dll_imports.sh OBJDUMP DLL
set -euo pipefail
objdump=$1 dll=$2
imports=$("$objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
expected="KERNEL32.DLL MSVCRT.DLL USER32.DLL "
echo "imports: $imports"
if [ "$imports" != "$expected" ]; then
  echo "expected exactly: $expected" >&2
  exit 1
fi
