#!/usr/bin/env bash
# Prints the deb-src lines (one-line format) that mirror this machine's own apt entries for the
# release's suites (CODENAME, CODENAME-updates, CODENAME-security ...), so that source packages
# come from wherever the machine's apt already points, mirror or not. Entries that some other
# apt file already has as deb-src are left out. Arguments: the files to leave out of both
# readings (the caller's own output file).
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || exit 0

apt_dir=${APT_DIR:-/etc/apt}
skip=" $* "
files=()
[ -f "$apt_dir/sources.list" ] && files+=("$apt_dir/sources.list")
for f in "$apt_dir"/sources.list.d/*.list "$apt_dir"/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  case "$skip" in *" $f "*) continue ;; esac
  files+=("$f")
done
[ "${#files[@]}" -gt 0 ] || exit 0

# Every entry as "TYPE<TAB>SIGNED_BY<TAB>URI<TAB>SUITE<TAB>COMPONENTS", from both formats.
entries() {
  local f
  for f in "${files[@]}"; do
    case "$f" in
      *.sources)
        awk -v OFS='\t' '
          function flush(   n, m, l, i, j, k, us, ss, ts) {
            if (types != "" && enabled != "no") {
              n = split(uris, us, " ")
              m = split(suites, ss, " ")
              l = split(types, ts, " ")
              for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) for (k = 1; k <= l; k++)
                print ts[k], signed, us[i], ss[j], comps
            }
            types = uris = suites = comps = signed = ""; enabled = "yes"; field = ""
          }
          BEGIN { enabled = "yes" }
          /^[ \t]*#/ { next }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]/ { next }   # continuation lines (inline keys) are not carried over
          {
            key = tolower($0); sub(/:.*/, "", key)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value); gsub(/[ \t]+/, " ", value)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "components") comps = value
            else if (key == "enabled") enabled = tolower(value)
            else if (key == "signed-by" && value ~ /^\//) signed = value
          }
          END { flush() }' "$f"
        ;;
      *)
        awk -v OFS='\t' '
          /^[ \t]*(#|$)/ { next }
          {
            line = $0; sub(/#.*/, "", line)
            type = line; sub(/[ \t].*/, "", type); sub(/^[^ \t]+[ \t]+/, "", line)
            signed = ""
            if (line ~ /^\[/) {
              opts = line; sub(/\].*/, "", opts); sub(/^\[/, "", opts)
              sub(/^[^\]]*\][ \t]*/, "", line)
              n = split(opts, o, " ")
              for (i = 1; i <= n; i++) if (o[i] ~ /^signed-by=\//) { signed = o[i]; sub(/^signed-by=/, "", signed) }
            }
            n = split(line, w, " ")
            if (n < 2) next
            comps = ""
            for (i = 3; i <= n; i++) comps = comps (comps == "" ? "" : " ") w[i]
            print type, signed, w[1], w[2], comps
          }' "$f"
        ;;
    esac
  done
}

all=$(entries)
have_src=$(awk -F'\t' '$1 == "deb-src" { print $3 "\t" $4 }' <<<"$all")
awk -F'\t' -v codename="$codename" -v have="$have_src" '
  BEGIN { n = split(have, h, "\n"); for (i = 1; i <= n; i++) if (h[i] != "") seen[h[i]] = 1 }
  $1 == "deb" && ($4 == codename || index($4, codename "-") == 1) {
    key = $3 "\t" $4
    if (key in seen) next
    seen[key] = 1
    opts = $2 == "" ? "" : "[signed-by=" $2 "] "
    print "deb-src " opts $3 " " $4 " " $5
  }' <<<"$all"
