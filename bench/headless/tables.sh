#!/usr/bin/env bash
# Measures the headless browser on table pages as whole processes, start to
# PNG: one 8-column table of 5 000 and of 50 000 rows (with colspans and
# rowspans), and tables and lists nested 1 000 deep. Prints the median of
# RUNS runs (default 5), the peak memory, and how the time grows from 5 000
# to 50 000 rows; beside the 50 000 rows, the text browsers' dumps of the
# same page (links2 and lynx, when installed).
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

source "$root/bench/headless/measure.sh"

printf '%-12s %12s %12s %14s\n' page bytes "median ms" "peak RSS MB"
measure_page rows5000 "$work/rows5000.html"
small=$measured_ms
compare_page rows50000 "$work/rows50000.html"
large=$measured_ms
measure_page nested1000 "$work/nested1000.html"
awk -v a="$small" -v b="$large" 'BEGIN { printf "5 000 -> 50 000 rows: %.1fx the time\n", b / a }'
