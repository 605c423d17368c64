#!/usr/bin/env bash
# Builds the library and writes the release archive build/varnoset-<date>-<commit>.zip, to be
# unpacked into a game's folder beside its executable. At the archive's root: d3d9.dll without
# its debug sections (build/bin keeps the build's own copy with them), the starter settings
# file, the showcase settings file and the reference, settings.md, whose first section is the
# start a new user follows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"

version=$(date -u +%Y%m%d)
if commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null); then
  version="$version-$commit"
fi
files=(d3d9.dll DX9Settings.starter.ini DX9Settings.example.ini settings.md)
stage=$root/build/package
rm -rf "$stage"
mkdir -p "$stage"
cp "$root/build/bin/d3d9.dll" "$root/docs/DX9Settings.starter.ini" "$root/docs/DX9Settings.example.ini" \
  "$root/docs/settings.md" "$stage/"
i686-w64-mingw32-strip --strip-debug "$stage/d3d9.dll"
if i686-w64-mingw32-objdump -h "$stage/d3d9.dll" | grep -q '\.debug_'; then
  echo "package: $stage/d3d9.dll still has debug sections" >&2
  exit 1
fi

# CMake (which the build already needs) writes the zip, so no archiver has to be installed.
archive=$root/build/varnoset-$version.zip
rm -f "$archive"
(cd "$stage" && cmake -E tar cf "$archive" --format=zip "${files[@]}")
echo "package: $archive"
