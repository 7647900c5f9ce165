#!/usr/bin/env bash
# Whole headless runs of one page of N small PNGs (1000, 3000 and 10 000),
# each at its own location, from a local server on 127.0.0.1: the time to
# the picture (median of RUNS runs, default 3) and the exit status of the
# last run (1 when --timeout 60 ran out first).
#
#   bench/headless/many_pictures.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-3}"
velnor="$build/velnor"
[ -x "$velnor" ] || { echo "no $velnor: build first" >&2; exit 2; }

work="$(mktemp -d /tmp/velnor-bench.XXXXXX)"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen

# Pages /N.html hold N pictures /p/<i>.png, each a 4 x 4 red PNG.
python3 - "$work/port" <<'PY' &
import socket, struct, sys, threading, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
raw = b"".join(b"\x00" + b"\xc8\x00\x00" * 4 for _ in range(4))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0)); s.listen(64)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
def serve(c):
    f = c.makefile("rb")
    try:
        while True:
            line = f.readline()
            if not line:
                break
            target = line.split()[1].decode()
            while f.readline() not in (b"\r\n", b"\n", b""):
                pass
            if target.endswith(".html"):
                n = int(target[1:-5])
                body = ("<html><body>" + "".join('<img src="/p/%d.png">' % i for i in range(n)) + "</body></html>").encode()
                kind = b"text/html"
            else:
                body, kind = png, b"image/png"
            c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: " + kind + b"\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    except (OSError, ValueError, IndexError):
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
for n in 1000 3000 10000; do
    times=(); status=0
    for _ in $(seq "$runs"); do
        rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$XDG_CONFIG_HOME"
        start=$(date +%s%N)
        status=0
        "$velnor" --render "$work/out.png" --timeout 60 "http://127.0.0.1:$port/$n.html" >/dev/null 2>&1 || status=$?
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
    done
    printf '%6d pictures: median %6d ms, exit %d\n' "$n" "$(printf '%s\n' "${times[@]}" | median)" "$status"
done
