#!/usr/bin/env bash
# Wine's own d3d9 conformance tests (dlls/d3d9/tests of Debian's wine source package, the version
# installed here), built with mingw into one program and run under Xvfb twice per test file: on
# Wine's d3d9 alone and with the library in front. Fails on a crash (a run that does not reach its
# summary line), on a failure line that neither Wine alone nor tests/conformance/expected_differences.txt
# has, and on an executed count more than 1% below Wine alone's.
# Arguments: the test files to run (default: all four). Each run has a Wine prefix of its own,
# "${PROJECT_WINEPREFIX:-$HOME/.wine-d3d9proxy}-FILE-MODE".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lists=$root/tests/conformance
work=$root/build/conformance
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
all_files=(device visual stateblock d3d9ex)
files=("$@")
[ "${#files[@]}" -gt 0 ] || files=("${all_files[@]}")
for f in "${files[@]}"; do
  case " ${all_files[*]} " in *" $f "*) ;; *) echo "conformance: no test file '$f'" >&2; exit 2 ;; esac
done
run_seconds=${CONFORMANCE_TIMEOUT:-1500}

# Packages, the deb-src entries and the library itself.
bash "$root/scripts/build.sh"

# --- The tests' source, for exactly the Wine that runs them; kept under third_party/ ---
read -r src_pkg src_ver < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' wine32:i386)
upstream=${src_ver#*:}
upstream=${upstream%-*}
src=$root/third_party/wine-d3d9-tests/$src_ver
if [ ! -f "$src/.complete" ]; then
  dl=$root/third_party/dl
  mkdir -p "$dl"
  find_tarball() { compgen -G "$dl/${src_pkg}_${upstream}.orig.tar.*" | head -n 1 || true; }
  tarball=$(find_tarball)
  if [ -z "$tarball" ]; then
    fetch() { (cd "$dl" && apt-get source --download-only --tar-only "$src_pkg=$src_ver"); }
    # The source index may be missing (lists cleaned since the last update): update once.
    fetch || { $SUDO apt-get update -q && fetch; }
    tarball=$(find_tarball)
  fi
  rm -rf "$src"
  mkdir -p "$src"
  tar -xf "$tarball" -C "$src" --strip-components=1 --wildcards \
    '*/dlls/d3d9/tests/*' '*/include/wine/test.h' '*/include/wine/debug.h' '*/include/wine/heap.h'
  touch "$src/.complete"
fi

# --- One program of the four files ---
# START_TEST lines: the calls of the left-out functions become skip() with the reason, and
# Direct3DShaderValidatorCreate9 (looked up at run time; the library does not export it) is
# called only when it exists.
rm -rf "$work/src"
mkdir -p "$work/src" "$work/obj"
cp "$src"/dlls/d3d9/tests/*.c "$src"/dlls/d3d9/tests/*.h "$work/src/"
replace_call() { # FILE FUNCTION REPLACEMENT
  local c=$work/src/$1.c
  local n
  n=$(grep -c "^    $2();\$" "$c" || true)
  [ "$n" -eq 1 ] || { echo "conformance: $1.c calls $2 $n times in its list, not once" >&2; exit 1; }
  REPLACEMENT=$3 perl -pi -e "s/^    \\Q$2\\E\\(\\);\$/    \$ENV{REPLACEMENT}/" "$c"
}
while read -r file func reason; do
  case "$file" in '' | '#'*) continue ;; esac
  case "$reason" in *[\"\\%]*) echo "conformance: left_out.txt: no quotes, backslashes or % in a reason" >&2; exit 1 ;; esac
  replace_call "$file" "$func" "skip(\"$func left out: $reason.\\n\");"
done <"$lists/left_out.txt"
replace_call device test_shader_validator \
  'if (Direct3DShaderValidatorCreate9) test_shader_validator(); else skip("Direct3DShaderValidatorCreate9 is not exported.\n");'

cat >"$work/src/testlist.c" <<'EOF'
#include <windows.h>
#define STANDALONE
#include "wine/test.h"

extern void func_d3d9ex(void);
extern void func_device(void);
extern void func_stateblock(void);
extern void func_visual(void);

const struct test winetest_testlist[] =
{
    { "d3d9ex", func_d3d9ex },
    { "device", func_device },
    { "stateblock", func_stateblock },
    { "visual", func_visual },
    { 0, 0 }
};
EOF
cat >"$work/src/support.c" <<'EOF'
/* What Wine's own build of the tests takes from Wine's ntdll and msvcrt. */
#include <string.h>
#include <math.h>
#include <windows.h>

/* debug.h's wine_dbg_sprintf and wine_dbgstr_* hand out strings kept for a while: a ring of them. */
const char * __cdecl __wine_dbg_strdup(const char *str)
{
    static char ring[64][1024];
    static LONG next;
    char *slot = ring[(InterlockedIncrement(&next) - 1) & 63];
    strncpy(slot, str, sizeof(ring[0]) - 1);
    slot[sizeof(ring[0]) - 1] = 0;
    return slot;
}

/* Wine's msvcrt computes the float functions through the double ones; so do these. */
float __cdecl sqrtf(float x) { return (float)sqrt(x); }
float __cdecl sinf(float x) { return (float)sin(x); }
float __cdecl cosf(float x) { return (float)cos(x); }
float __cdecl tanf(float x) { return (float)tan(x); }
float __cdecl atan2f(float y, float x) { return (float)atan2(y, x); }
float __cdecl powf(float x, float y) { return (float)pow(x, y); }
float __cdecl expf(float x) { return (float)exp(x); }
float __cdecl logf(float x) { return (float)log(x); }
float __cdecl floorf(float x) { return (float)floor(x); }
float __cdecl ceilf(float x) { return (float)ceil(x); }
float __cdecl fmodf(float x, float y) { return (float)fmod(x, y); }
EOF

# Not optimised: an uninitialised out variable that a test passes to a refused call then holds
# the stack's leftovers, as in a game, rather than whatever the optimiser leaves in a register.
cflags=(-O0 -fno-builtin -fno-strict-aliasing -w -I"$work/src" -I"$src/include"
  '-D__WINE_ALLOC_SIZE(...)=' -D__WINE_MALLOC=)
pids=()
for unit in d3d9ex device stateblock visual testlist support; do
  i686-w64-mingw32-gcc "${cflags[@]}" -c "$work/src/$unit.c" -o "$work/obj/$unit.o" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
i686-w64-mingw32-gcc -o "$work/d3d9_test.exe" "$work"/obj/*.o -ld3d9 -luser32 -lgdi32 -lm

# --- The runs, all at once: FILE x {wine, library}, each with its own prefix and display ---
run_one() { # FILE MODE
  local file=$1 mode=$2 dir=$work/run/$1-$2 overrides="winedbg.exe=d" start status=0
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$work/d3d9_test.exe" "$dir/"
  if [ "$mode" = library ]; then
    cp "$root/build/bin/d3d9.dll" "$dir/"
    printf '[General]\r\nDefModuleName=d3d9_test.exe\r\n' >"$dir/DX9Settings.ini"
    overrides="d3d9=n,b;$overrides"
  fi
  export PROJECT_WINEPREFIX="${PROJECT_WINEPREFIX:-$HOME/.wine-d3d9proxy}-$file-$mode"
  . "$root/scripts/wine-env.sh"
  trap wine_env_stop EXIT
  wine_env_start
  cd "$dir"
  start=$(date +%s)
  WINEDLLOVERRIDES=$overrides timeout "$run_seconds" wine d3d9_test.exe "$file" >out.txt 2>err.txt || status=$?
  echo "$status $(($(date +%s) - start))" >status.txt
}
echo "conformance: running ${files[*]} on Wine's d3d9 alone and with the library (wine $src_ver)"
pids=()
for f in "${files[@]}"; do
  for mode in wine library; do
    (run_one "$f" "$mode") >"$work/run-$f-$mode.log" 2>&1 &
    pids+=($!)
  done
done
for p in "${pids[@]}"; do wait "$p" || true; done

# --- Reading the runs ---
# A failure line: "FILE:LINE: Test failed: ..." or "... Test succeeded inside todo block: ...".
# Its key keeps the place and the kind and turns every number (addresses, values) into '#', so
# that the same failure compares equal from run to run.
failure_keys() {
  perl -ne 'next unless /^(\w+\.c:\d+: )((?:Test failed|Test succeeded inside todo block): .*?)\r?$/;
    my ($place, $msg) = ($1, $2); $msg =~ s/[0-9A-Fa-fx.]*[0-9][0-9A-Fa-fx.]*/#/g; print "$place$msg\n"' "$1" | sort -u
}
summary_re='^[0-9a-f]+:FILE: ([0-9]+) tests executed \(([0-9]+) marked as todo, [0-9]+ as flaky, ([0-9]+) failures?\), ([0-9]+) skipped\.'
listed=$(awk '!/^[ \t]*(#|$)/ { print $1 }' "$lists/expected_differences.txt" | sort -u)
# The keys of $1 whose place is (in_list=1) or is not (in_list=0) in the expected differences.
by_list() {
  awk -v in_list="$1" -v places="$listed" \
    'BEGIN { n = split(places, p, "\n"); for (i = 1; i <= n; i++) ok[p[i]] = 1 }
     { split($0, a, ": "); if ((a[1] in ok) == in_list) print }'
}

failed=0
report=""
table=$(printf '%-10s %-8s %9s %8s %7s %5s %6s  %s' file mode executed failures skipped todo time result)
for f in "${files[@]}"; do
  wine_executed=-
  for mode in wine library; do
    dir=$work/run/$f-$mode
    status=-1 seconds=0
    [ ! -f "$dir/status.txt" ] || read -r status seconds <"$dir/status.txt"
    touch "$dir/out.txt" "$dir/err.txt"
    failure_keys "$dir/out.txt" >"$dir/failures.txt"
    line=$(grep -aE "${summary_re//FILE/$f}" "$dir/out.txt" | tail -n 1 || true)
    result=ok
    if [ -n "$line" ]; then
      read -r n todo nfail skipped < <(sed -E "s/${summary_re//FILE/$f}.*/\1 \2 \3 \4/" <<<"$line")
    else
      n=- todo=- skipped=-
      nfail=$(grep -acE '^\w+\.c:[0-9]+: (Test failed|Test succeeded inside todo block): ' "$dir/out.txt" || true)
      result=CRASH
      [ "$status" -ne 124 ] || result="TIMEOUT (${run_seconds}s)"
      report+="$f ($mode) did not reach its summary line (exit status $status); its last lines:"$'\n'
      report+=$({ tail -n 2 "$dir/out.txt"; grep -a 'nhandled' "$dir/err.txt" | head -n 1; } | sed 's/^/  /')$'\n'
      failed=1
    fi
    if [ "$mode" = wine ]; then
      wine_executed=$n
    else
      added=$(comm -23 "$dir/failures.txt" "$work/run/$f-wine/failures.txt")
      new=$(by_list 0 <<<"$added")
      if [ -n "$new" ]; then
        [ "$result" != ok ] || result="$(wc -l <<<"$new") new failure line(s)"
        report+="$f: failure lines that neither Wine's d3d9 alone nor the expected differences have:"$'\n'
        report+=$(sed 's/^/  /' <<<"$new")$'\n'
        failed=1
      fi
      if [ "$n" != - ] && [ "$wine_executed" != - ] && [ "$n" -lt $((wine_executed * 99 / 100)) ]; then
        result="$([ "$result" = ok ] || echo "$result; ")executed $n, more than 1% below $wine_executed"
        failed=1
      fi
      seen=$(by_list 1 <<<"$added" | awk -F': ' '{ print $1 }' | sort -u | paste -sd' ')
      [ -z "$seen" ] || report+="$f: listed differences seen: $seen"$'\n'
      gone=$(comm -13 "$dir/failures.txt" "$work/run/$f-wine/failures.txt")
      [ -z "$gone" ] || [ "$result" = CRASH ] ||
        report+="$f: failing on Wine's d3d9 alone only:"$'\n'$(sed 's/^/  /' <<<"$gone")$'\n'
    fi
    table+=$'\n'$(printf '%-10s %-8s %9s %8s %7s %5s %5ss  %s' "$f" "$mode" "$n" "$nfail" "$skipped" "$todo" "$seconds" "$result")
  done
done

printf '\n%s\n\n%s' "$table" "$report"
if [ "$failed" -ne 0 ]; then
  echo "conformance: FAILED (the outputs are under $work/run)"
  exit 1
fi
echo "conformance: passed"
