# Shared by the headless benchmarks (sourced): whole runs of the browser
# from start to PNG. Expects $velnor, $work and $runs.

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure_page NAME PAGE: renders PAGE $runs times and prints NAME, its
# size, the median time in ms and the peak memory in MB; the median is left
# in $measured_ms.
measure_page() {
    local name="$1" page="$2" times=() peak=0 start end rss
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        /usr/bin/time -f '%M' -o "$work/rss" "$velnor" --render "$work/$name.png" "file://$page" \
            >/dev/null 2>"$work/err" || { echo "run failed:"; tail -5 "$work/err"; exit 1; }
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
        rss=$(tail -1 "$work/rss")
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    measured_ms=$(printf '%s\n' "${times[@]}" | median)
    printf '%-12s %12s %12s %14s\n' "$name" "$(stat -c %s "$page")" "$measured_ms" "$((peak / 1024))"
}

# measure_dump NAME PAGE TOOL: the same for a text browser's dump of PAGE
# (TOOL is links2 or lynx), to compare with in one run; prints nothing
# when TOOL is not installed. The median is left in $dump_ms.
measure_dump() {
    local name="$1" page="$2" tool="$3" times=() peak=0 start end rss
    dump_ms=""
    command -v "$tool" >/dev/null || return 0
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        /usr/bin/time -f '%M' -o "$work/rss" "$tool" -dump "$page" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
        rss=$(tail -1 "$work/rss")
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    dump_ms=$(printf '%s\n' "${times[@]}" | median)
    printf '%-12s %12s %12s %14s\n' "  $tool" "" "$dump_ms" "$((peak / 1024))"
}

# compare_page NAME PAGE: measure_page, then the text browsers' dumps of
# the same page and the ratio to the first of them.
compare_page() {
    measure_page "$1" "$2"
    local ours=$measured_ms
    measure_dump "$1" "$2" links2
    [ -n "$dump_ms" ] && [ "$dump_ms" -gt 0 ] \
        && awk -v a="$ours" -v b="$dump_ms" 'BEGIN { printf "  %.2f x links2 -dump\n", a / b }'
    measure_dump "$1" "$2" lynx
}
