#!/usr/bin/env bash
# Builds the library and writes the release archive build/varnoset-<date>-<commit>.zip: d3d9.dll,
# the example settings file and the settings reference, at the archive's root, to be unpacked
# into a game's folder beside its executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"

version=$(date -u +%Y%m%d)
if commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null); then
  version="$version-$commit"
fi
files=(d3d9.dll DX9Settings.example.ini settings.md)
stage=$root/build/package
rm -rf "$stage"
mkdir -p "$stage"
cp "$root/build/bin/d3d9.dll" "$root/docs/DX9Settings.example.ini" "$root/docs/settings.md" "$stage/"

# CMake (which the build already needs) writes the zip, so no archiver has to be installed.
archive=$root/build/varnoset-$version.zip
rm -f "$archive"
(cd "$stage" && cmake -E tar cf "$archive" --format=zip "${files[@]}")
echo "package: $archive"
