#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's registry only.
# Idempotent: safe to run again on a machine that already has it all.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# xz-utils: the wine source tarball of the conformance tests (scripts/conformance.sh).
pkgs=(g++-mingw-w64-i686 wine wine32:i386 xvfb xauth cmake ninja-build libsimpleini-dev googletest libz-mingw-w64-dev xz-utils)

need_install=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_install=1
fi

# deb-src entries mirroring the machine's own apt entries, so that Lua's source comes from the
# same place as every other package (a mirror included). Earlier versions wrote a .sources file.
need_update=0
src_list=/etc/apt/sources.list.d/project-deb-src.list
old_src_list=/etc/apt/sources.list.d/project-deb-src.sources
if [ -f "$old_src_list" ]; then
  $SUDO rm -f "$old_src_list"
  need_update=1
fi
wanted=$(bash "$here/scripts/apt-deb-src.sh" "$src_list")
current=$(cat "$src_list" 2>/dev/null || true)
if [ "$wanted" != "$current" ]; then
  if [ -n "$wanted" ]; then
    printf '%s\n' "$wanted" | $SUDO tee "$src_list" >/dev/null
  else
    $SUDO rm -f "$src_list"
  fi
  need_update=1
fi

for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need_install=1
done
export DEBIAN_FRONTEND=noninteractive
if [ "$need_install" -eq 1 ] || [ "$need_update" -eq 1 ]; then
  $SUDO apt-get update -q
fi
if [ "$need_install" -eq 1 ]; then
  $SUDO apt-get install -y -q "${pkgs[@]}"
fi

# Lua 5.1 source (pristine lua-5.1.5 in Debian's orig tarball), checked by hash.
lua_dir="$here/third_party/lua"
lua_tar="lua5.1_5.1.5.orig.tar.gz"
lua_sha256="2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333"
if [ ! -f "$lua_dir/src/lua.h" ]; then
  mkdir -p "$here/third_party/dl"
  cd "$here/third_party/dl"
  if [ ! -f "$lua_tar" ]; then
    # The source index may be missing (lists cleaned since the last update): update once.
    apt-get source --download-only lua5.1 || { $SUDO apt-get update -q && apt-get source --download-only lua5.1; }
  fi
  echo "$lua_sha256  $lua_tar" | sha256sum -c -
  rm -rf "$lua_dir" lua-5.1.5
  tar xzf "$lua_tar"
  mv lua-5.1.5 "$lua_dir"
fi
echo "setup: done"
