#!/usr/bin/env bash
# Measures the headless browser as whole processes: start to PNG for text
# pages of 100 KB, 1 MB and 10 MB, 1 MB of tag soup and an empty page
# (beside the text browsers' dumps of the same pages, links2 and lynx when
# installed), one redraw after scrolling the 10 MB page, and pointer moves
# and clicks over the whole of the 1 MB and the 10 MB page; under Xvfb,
# when installed, a window from the command to the first paint of the demo
# page and the memory of a window showing the Bash manual. Prints the
# median of RUNS runs (default 5) and the peak memory.
#
#   bench/headless/run.sh [BUILD_DIR]      (default: build)
#
# Pages come from the benchmark page generator when it is built, else from
# a small generator below.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-5}"
velnor="$build/velnor"
[ -x "$velnor" ] || { echo "no $velnor: build first" >&2; exit 2; }

work="$(mktemp -d /tmp/velnor-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

make_page() {   # bytes file [kind]
    if [ -x "$build/bench/page_generator" ]; then
        "$build/bench/page_generator" "${3:-text}" "$1" > "$2"
    else
        python3 - "$1" "$2" <<'PY'
import random, sys
size, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
words = "the browser lays out text runs in lines and wraps them between words of every paragraph".split()
out = ["<html><head><title>bench</title></head><body>"]
n = 0
while n < size:
    p = "<p>" + " ".join(rng.choice(words) for _ in range(60)) + "</p>\n"
    out.append(p); n += len(p)
out.append("</body></html>\n")
open(path, "w").write("".join(out))
PY
    fi
}

source "$root/bench/headless/measure.sh"

for spec in 100K:102400 1M:1048576 10M:10485760; do
    name="${spec%%:*}"; bytes="${spec##*:}"
    make_page "$bytes" "$work/$name.html"
done

echo '<html><body></body></html>' > "$work/empty.html"
pages="empty 100K 1M 10M"
if [ -x "$build/bench/page_generator" ]; then
    make_page 1048576 "$work/soup1M.html" soup
    pages="$pages soup1M"
fi

printf '%-12s %12s %12s %14s\n' page bytes "median ms" "peak RSS MB"
for name in $pages; do
    compare_page "$name" "$work/$name.html"
done
# Growth: the 10 MB page against ten times the 1 MB page, paired runs.
ratios=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$velnor" --render "$work/g.png" "file://$work/1M.html" >/dev/null 2>&1
    mid=$(date +%s%N)
    "$velnor" --render "$work/g.png" "file://$work/10M.html" >/dev/null 2>&1
    end=$(date +%s%N)
    ratios+=("$(awk -v a=$((mid - start)) -v b=$((end - mid)) 'BEGIN { printf "%.2f", b / a }')")
done
echo "10M page / 1M page: median $(printf '%s\n' "${ratios[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') x the time"
# The start-up alone, without the wrapper that measures the memory.
starts=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$velnor" --render "$work/empty.png" "file://$work/empty.html" >/dev/null 2>&1
    end=$(date +%s%N)
    starts+=($(( (end - start) / 1000000 )))
done
echo "empty page to PNG without the memory wrapper: median $(printf '%s\n' "${starts[@]}" | median) ms"

# Pointer moves and clicks at 55 points from the top of the page to its
# bottom, after the picture: the slowest of each run, median of the runs.
for name in 1M 10M; do
    moves=(); clicks=()
    for _ in $(seq "$runs"); do
        "$velnor" --render "$work/gestures.png" --timing "file://$work/$name.html" >/dev/null 2>"$work/err"
        moves+=("$(grep -o 'pointer moves .*slowest [0-9.]*' "$work/err" | awk '{print $NF}')")
        clicks+=("$(grep -o 'clicks .*slowest [0-9.]*' "$work/err" | awk '{print $NF}')")
    done
    echo "$name page: slowest pointer move $(printf '%s\n' "${moves[@]}" | median) ms, slowest click $(printf '%s\n' "${clicks[@]}" | median) ms (medians)"
done

# Scroll-and-redraw: the page drawn at the top, scrolled half way down and
# its visible area drawn again; the runner times that second drawing.
page="$work/10M.html"
redraws=()
for _ in $(seq "$runs"); do
    "$velnor" --render "$work/scroll.png" --timing --scroll 780000 "file://$page" >/dev/null 2>"$work/err"
    ms=$(grep -o 'redraw after scroll [0-9.]*' "$work/err" | awk '{print $4}')
    redraws+=("$ms")
done
echo "redraw after scrolling the 10M page: median $(printf '%s\n' "${redraws[@]}" | median) ms"
grep 'timing:' "$work/err" | sed 's/^/  last run: /'

# A window under a virtual display: from the command to the first paint of
# the demo page (the window's --timing line), and the resident memory of a
# window showing the Bash manual once it has settled.
if command -v Xvfb >/dev/null; then
    display=":$((70 + RANDOM % 20))"
    Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    window_run() {   # page seconds: runs a window, leaves $painted_ms and $window_kb
        local start pid
        start=$(date +%s%N)
        DISPLAY="$display" "$velnor" --timing "$1" >/dev/null 2>"$work/werr" &
        pid=$!
        for _ in $(seq 200); do grep -q 'first painted' "$work/werr" && break; sleep 0.02; done
        sleep "$2"
        window_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        kill "$pid"; wait "$pid" 2>/dev/null || true
        painted_ms=$(grep -o 'first painted at [0-9.]*' "$work/werr" \
            | awk -v s="$start" '{ printf "%d", ($4 * 1e9 - s) / 1e6 }')
    }
    paints=()
    for _ in $(seq "$runs"); do
        window_run "$root/share/demo/index.html" 0
        paints+=("${painted_ms:-0}")
    done
    echo "window, command to first paint of the demo page: median $(printf '%s\n' "${paints[@]}" | median) ms"
    manual=$(ls /usr/share/doc/bash/bashref.html /usr/share/doc/bash-doc/bashref.html 2>/dev/null | head -1)
    if [ -n "$manual" ]; then
        window_run "$manual" 2
        echo "window showing $(basename "$manual") ($(stat -L -c %s "$manual") bytes): $((window_kb / 1024)) MB resident"
    fi
    kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
fi
