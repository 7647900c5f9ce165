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
