#!/usr/bin/env bash
# Wine's own d3d9 conformance tests (dlls/d3d9/tests of Debian's wine source package, the version
# installed here), built with mingw into one program and run under Xvfb: each test file on Wine's
# d3d9 alone and with the library in front, and device.c and visual.c once more with the library
# and shader scripts that give every shader back as written (tests/conformance/shader_script.lua),
# so that every shader the tests create goes through the replacement path and its per-draw work.
# Each run with the library is compared with Wine alone's (scripts/conformance_compare.pl): it
# fails on a crash (a run that does not reach its summary line), on a failure that Wine alone
# does not have as often and tests/conformance/expected_differences.txt does not give, and on a
# test function that executes or skips another number of checks.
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
# Every call of a START_TEST list goes through conformance_run (testlist.c): it leaves the
# function out when left_out.txt names it for this run (CONFORMANCE_RUN), as a skip with the
# reason, and prints the function's counts, so that the runs compare function by function.
rm -rf "$work/src"
mkdir -p "$work/src" "$work/obj"
cp "$src"/dlls/d3d9/tests/*.c "$src"/dlls/d3d9/tests/*.h "$work/src/"
for file in "${all_files[@]}"; do
  perl -0pi -e 's/^(START_TEST\()/void conformance_run(const char *file, const char *name, void (*test)(void));\n\n$1/m;
    s{^(START_TEST\((\w+)\)\n\{\n.*?^\})}{ my ($body, $f) = ($1, $2);
      $body =~ s/^    (\w+)\(\);$/    conformance_run("$f", "$1", $1);/mg; $body }mse' "$work/src/$file.c"
done
left_out_table=""
while read -r runs file func reason; do
  case "$runs" in '' | '#'*) continue ;; all | scripts) ;; *)
    echo "conformance: left_out.txt: '$runs' is neither all nor scripts" >&2; exit 1 ;; esac
  case "$reason" in *[\"\\%]*) echo "conformance: left_out.txt: no quotes, backslashes or % in a reason" >&2; exit 1 ;; esac
  n=$(grep -c "^    conformance_run(\"$file\", \"$func\", $func);\$" "$work/src/$file.c" || true)
  [ "$n" -eq 1 ] || { echo "conformance: $file.c calls $func $n times in its list, not once" >&2; exit 1; }
  left_out_table+="    { \"$runs\", \"$file\", \"$func\", \"$reason\" },"$'\n'
done <"$lists/left_out.txt"

cat >"$work/src/testlist.c" <<EOF
#include <stdio.h>
#include <string.h>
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

/* tests/conformance/left_out.txt: the runs ("all", or the one run named) that leave a function out. */
static const struct { const char *runs, *file, *name, *reason; } left_out[] =
{
${left_out_table}    { 0 }
};

static LONG checks_executed(void)
{
    return successes + failures + flaky_failures + todo_successes + todo_failures;
}

void conformance_run(const char *file, const char *name, void (*test)(void))
{
    char run[32] = "";
    LONG executed, skips;
    unsigned int i;

    GetEnvironmentVariableA("CONFORMANCE_RUN", run, sizeof(run));
    for (i = 0; left_out[i].runs; ++i)
    {
        if (strcmp(left_out[i].file, file) || strcmp(left_out[i].name, name)) continue;
        if (strcmp(left_out[i].runs, "all") && strcmp(left_out[i].runs, run)) continue;
        skip("%s left out: %s.\n", name, left_out[i].reason);
        printf("conformance: %s %s: left out\n", file, name);
        return;
    }
    executed = checks_executed();
    skips = skipped;
    test();
    printf("conformance: %s %s: %ld executed, %ld skipped\n", file, name,
            checks_executed() - executed, skipped - skips);
}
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

# --- The runs, all at once, each with its own prefix and display ---
# wine: Wine's d3d9 alone; library: the library in front with a settings file that names the
# program and nothing else; scripts (device.c and visual.c): the library with VSscript.lua and
# PSscript.lua that give every shader back, and the default OverrideMethod 0, so that the game
# receives the replacements. Wine's assembler there reports what it refuses (err+d3dcompiler),
# which the replacement count below reads.
script_files=(device visual)
log_cap_kb=$((256 * 1024))  # per log file: a run that writes without end stops there
run_one() { # FILE MODE
  local file=$1 mode=$2 dir=$work/run/$1-$2 overrides="winedbg.exe=d" debug=-all start status=0
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$work/d3d9_test.exe" "$dir/"
  if [ "$mode" != wine ]; then
    cp "$root/build/bin/d3d9.dll" "$dir/"
    printf '[General]\r\nDefModuleName=d3d9_test.exe\r\n' >"$dir/DX9Settings.ini"
    overrides="d3d9=n,b;$overrides"
  fi
  if [ "$mode" = scripts ]; then
    cp "$lists/shader_script.lua" "$dir/VSscript.lua"
    cp "$lists/shader_script.lua" "$dir/PSscript.lua"
    debug=-all,err+d3dcompiler
  fi
  export PROJECT_WINEPREFIX="${PROJECT_WINEPREFIX:-$HOME/.wine-d3d9proxy}-$file-$mode"
  . "$root/scripts/wine-env.sh"
  trap wine_env_stop EXIT
  wine_env_start
  cd "$dir"
  start=$(date +%s)
  (ulimit -f "$log_cap_kb"
    WINEDEBUG=$debug CONFORMANCE_RUN=$mode WINEDLLOVERRIDES=$overrides \
      exec timeout "$run_seconds" wine d3d9_test.exe "$file" >out.txt 2>err.txt) || status=$?
  echo "$status $(($(date +%s) - start))" >status.txt
}
runs=() with_scripts=()
for f in "${files[@]}"; do
  runs+=("$f wine" "$f library")
  case " ${script_files[*]} " in *" $f "*) runs+=("$f scripts") with_scripts+=("$f") ;; esac
done
also=""
[ "${#with_scripts[@]}" -eq 0 ] || also=", ${with_scripts[*]} also with the shader scripts"
echo "conformance: running ${files[*]} on Wine's d3d9 alone and with the library$also (wine $src_ver)"
pids=()
for r in "${runs[@]}"; do
  read -r f mode <<<"$r"
  (run_one "$f" "$mode") >"$work/run-$f-$mode.log" 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

# --- Reading the runs ---
summary_re='^[0-9a-f]+:FILE: ([0-9]+) tests executed \(([0-9]+) marked as todo, [0-9]+ as flaky, ([0-9]+) failures?\), ([0-9]+) skipped\.'
failed=0
report=""
table=$(printf '%-10s %-8s %9s %8s %7s %5s %6s %9s  %s' file mode executed failures skipped todo time replaced result)
for r in "${runs[@]}"; do
  read -r f mode <<<"$r"
  dir=$work/run/$f-$mode
  status=-1 seconds=0
  [ ! -f "$dir/status.txt" ] || read -r status seconds <"$dir/status.txt"
  touch "$dir/out.txt" "$dir/err.txt"
  line=$(grep -aE "${summary_re//FILE/$f}" "$dir/out.txt" | tail -n 1 || true)
  result=ok
  if [ -n "$line" ]; then
    read -r n todo nfail skipped < <(sed -E "s/${summary_re//FILE/$f}.*/\1 \2 \3 \4/" <<<"$line")
  else
    n=- todo=- skipped=-
    nfail=$(grep -acE '^\w+\.c:[0-9]+: (Test failed|Test succeeded inside todo block): ' "$dir/out.txt" || true)
    result=CRASH
    [ "$status" -ne 124 ] || result="TIMEOUT (${run_seconds}s)"
    for log in out err; do
      [ "$(du -k "$dir/$log.txt" | cut -f1)" -lt "$log_cap_kb" ] || result="$result, $log.txt reached its cap"
    done
    report+="$f ($mode) did not reach its summary line (exit status $status); its last lines:"$'\n'
    report+=$({ tail -n 2 "$dir/out.txt"; grep -a 'nhandled' "$dir/err.txt" | head -n 1; } | cut -c1-300 | sed 's/^/  /')$'\n'
    failed=1
  fi
  if [ "$mode" != wine ]; then
    compared=$(perl "$root/scripts/conformance_compare.pl" "$mode" "$lists/expected_differences.txt" \
      "$work/run/$f-wine/out.txt" "$dir/out.txt") || failed=1
    verdict=$(head -n 1 <<<"$compared")
    [ "$verdict" = ok ] || result="$([ "$result" = ok ] || echo "$result; ")$verdict"
    notes=$(tail -n +2 <<<"$compared")
    [ -z "$notes" ] || report+=$(sed "s/^/$f ($mode): /; s/^$f ($mode):   /    /" <<<"$notes")$'\n'
  fi
  replaced=-
  if [ "$mode" = scripts ]; then
    # The scripts log every shader they see; a text that Wine's assembler refuses leaves the
    # game's own code in place.
    seen=$(grep -c . "$dir/shader_scripts.txt" 2>/dev/null || true)
    given=$(grep -c ' text' "$dir/shader_scripts.txt" 2>/dev/null || true)
    refused=$(grep -ac 'err:d3dcompiler:assemble_shader' "$dir/err.txt" || true)
    replaced="$((${given:-0} - refused))/${seen:-0}"
    report+="$f ($mode): ${seen:-0} shaders created, ${given:-0} given back by the scripts (the others define"
    report+=" an infinite or NaN constant, which has no assembler syntax), $refused of them refused by Wine's assembler:"
    report+=" $((${given:-0} - refused)) replaced"$'\n'
  fi
  table+=$'\n'$(printf '%-10s %-8s %9s %8s %7s %5s %5ss %9s  %s' "$f" "$mode" "$n" "$nfail" "$skipped" "$todo" \
    "$seconds" "$replaced" "$result")
done

printf '\n%s\n\n%s' "$table" "$report"
if [ "$failed" -ne 0 ]; then
  echo "conformance: FAILED (the outputs are under $work/run)"
  exit 1
fi
echo "conformance: passed"
