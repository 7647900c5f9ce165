#!/usr/bin/env bash
# Measures the headless browser on table pages as whole processes, start to
# PNG: one 8-column table of 5 000 and of 50 000 rows (with colspans and
# rowspans), and tables and lists nested 1 000 deep. Prints the median of
# RUNS runs (default 5), the peak memory, and how the time grows from 5 000
# to 50 000 rows.
#
#   bench/headless/tables.sh [BUILD_DIR]      (default: build; needs the
#                                              benchmark page generator)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-5}"
velnor="$build/velnor"
generator="$build/bench/page_generator"
[ -x "$velnor" ] || { echo "no $velnor: build first" >&2; exit 2; }
[ -x "$generator" ] || { echo "no $generator: build with benchmarks" >&2; exit 2; }

work="$(mktemp -d /tmp/velnor-tables.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

"$generator" table 5000 > "$work/rows5000.html"
"$generator" table 50000 > "$work/rows50000.html"
"$generator" nested 1000 > "$work/nested1000.html"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A medians
printf '%-12s %12s %12s %14s\n' page bytes "median ms" "peak RSS MB"
for name in rows5000 rows50000 nested1000; do
    page="$work/$name.html"
    times=()
    peak=0
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        /usr/bin/time -f '%M' -o "$work/rss" "$velnor" --render "$work/$name.png" "file://$page" \
            >/dev/null 2>"$work/err" || { echo "run failed:"; tail -5 "$work/err"; exit 1; }
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
        rss=$(tail -1 "$work/rss")
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    med=$(printf '%s\n' "${times[@]}" | median)
    medians[$name]=$med
    printf '%-12s %12s %12s %14s\n' "$name" "$(stat -c %s "$page")" "$med" "$((peak / 1024))"
done
awk -v a="${medians[rows5000]}" -v b="${medians[rows50000]}" \
    'BEGIN { printf "5 000 -> 50 000 rows: %.1fx the time\n", b / a }'
