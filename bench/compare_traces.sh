#!/bin/bash
# Runs two builds of reader_trace over generated pages and the reader's test
# fixtures with several trace masks, and reports any difference in standard
# output, standard error or both together (which also shows the order of
# the two streams in one file).
#
#   bench/compare_traces.sh <old reader_trace> <new reader_trace> [page_generator]
set -u
old=$1; new=$2
gen=${3:-$(dirname "$new")/page_generator}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config; mkdir -p "$XDG_CONFIG_HOME"
"$gen" soup 1000000 > "$work/soup1m.html"; "$gen" text 1000000 > "$work/text1m.html"
"$gen" soup 100000 > "$work/soup100k.html"; "$gen" text 100000 > "$work/text100k.html"
cases="$work/soup1m.html:0x02410000 $work/text1m.html:0x02410000"
for f in "$work/soup100k.html" "$work/text100k.html" "$src"/tests/fixtures/*/*.html; do
    for m in 0x02410000 0xffffffff 0xfffffffe 0x00000408 0x00080000; do cases="$cases $f:$m"; done
done
status=0
for c in $cases; do
    f=${c%:*}; m=${c##*:}
    for side in old new; do
        bin=$old; [ $side = new ] && bin=$new
        "$bin" "$f" "$m" > "$work/$side.out" 2> "$work/$side.err"
        "$bin" "$f" "$m" > "$work/$side.both" 2>&1
    done
    for s in out err both; do
        if ! cmp -s "$work/old.$s" "$work/new.$s"; then
            echo "differs: $(basename "$f") mask $m ($s)"; status=1
        fi
    done
done
[ $status = 0 ] && echo "identical"
rm -rf "$work"
exit $status
