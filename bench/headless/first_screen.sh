#!/usr/bin/env bash
# Time to the first drawn screen and to the end of the run for the 10 MB
# text page, read from a file and over loopback at 10 MB/s (a local server
# that sends 64 KiB every 6.4 ms). Prints the median of RUNS runs (default
# 5) of the runner's --timing lines "first screen drawn" and "total".
#
#   bench/headless/first_screen.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-5}"
velnor="$build/velnor"
[ -x "$velnor" ] || { echo "no $velnor: build first" >&2; exit 2; }

work="$(mktemp -d /tmp/velnor-bench.XXXXXX)"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"

if [ -x "$build/bench/page_generator" ]; then
    "$build/bench/page_generator" text 10485760 > "$work/10M.html"
else
    echo "no $build/bench/page_generator: build the benchmarks first" >&2; exit 2
fi

# A server on 127.0.0.1 that sends the page at 10 MB/s.
python3 - "$work/10M.html" "$work/port" <<'PY' &
import socket, sys, threading, time
page = open(sys.argv[1], "rb").read()
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0)); s.listen(8)
open(sys.argv[2], "w").write(str(s.getsockname()[1]))
def serve(c):
    try:
        c.recv(65536)
        c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" % len(page))
        start = time.monotonic()
        for at in range(0, len(page), 65536):
            delay = start + at / 10e6 - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            c.sendall(page[at:at + 65536])
    except OSError:
        pass
    c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]}'; }

for source in file loopback; do
    url="file://$work/10M.html"
    [ "$source" = loopback ] && url="http://127.0.0.1:$port/10M.html"
    firsts=(); totals=()
    for _ in $(seq "$runs"); do
        "$velnor" --render "$work/out.png" --timing "$url" >/dev/null 2>"$work/err" || true
        first="$(grep -o 'first screen drawn [0-9.]*' "$work/err" | awk '{print $NF}' || true)"
        # A runner that draws only the whole page: its first screen is the
        # end of its load.
        [ -n "$first" ] || first="$(grep -o 'loaded and laid out in [0-9.]*' "$work/err" | awk '{print $NF}' || true)"
        firsts+=("$first")
        totals+=("$(grep -o 'total [0-9.]*' "$work/err" | awk '{print $NF}')")
    done
    printf '10 MB text page from %-8s first screen %8s ms, total %8s ms (medians of %d)\n' "$source" \
        "$(printf '%s\n' "${firsts[@]}" | median)" "$(printf '%s\n' "${totals[@]}" | median)" "$runs"
done
