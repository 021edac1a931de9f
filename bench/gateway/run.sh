#!/usr/bin/env bash
# The gateway's cost, measured in one run: wrk uploads through one Squid to the upload
# control (hixgate) and, for the baselines, to c-icap's own echo service behind the same
# Squid (told apart by the destination's host name), and straight to the origin.
#
# Two echo baselines. "echo" is srv_echo as shipped, beside hixgate in the same c-icap: after
# its 1 KiB preview it answers every second request 204 (a toggle of the demo service), so
# half of its uploads go on without being sent to c-icap whole or echoed. "echo-all" is the
# same service in a second c-icap with the same configuration but "echo.PreviewSize 0": with
# no preview data it never toggles and echoes every body, as it arrives.
#
#   bench/gateway/run.sh [BIN_FOLDER] [SECONDS]     (default build-native/bin, 4 s a run)
#
# Figures (each the median of three interleaved runs):
#   round trip of one 1 KiB and one 1 MiB upload (one connection): hixgate / echo <= 1.3
#   throughput of 1 KiB uploads with 32 connections: hixgate / echo >= 0.8
#   the same against echo-all, and against the origin straight (no proxy).
# Then where a 1 MiB round trip through hixgate goes, from the service's own timing lines
# (c-icap runs at DebugLevel 2 for that, for both services; the lines are written for hixgate's
# large bodies only, so they cost hixgate, never echo).
# Not run by make test. Needs wrk and Go (golang-go) for the origin.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build-native/bin}" && pwd)
seconds=${2:-4}
work=$(mktemp -d /tmp/hixgate-bench-XXXXXX)
chmod 755 "$work"
gw=$work/gateway
origin_pid=
cleanup() {
  "$root/examples/gateway/stop-gateway.sh" "$gw" >/dev/null 2>&1 || true
  [ -n "$origin_pid" ] && kill "$origin_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

GOCACHE=$work/gocache GO111MODULE=off go build -o "$work/origin" "$root/bench/gateway/origin.go"
"$work/origin" -port-file "$work/origin.port" & origin_pid=$!
for _ in $(seq 50); do [ -f "$work/origin.port" ] && break; sleep 0.1; done
origin_port=$(cat "$work/origin.port")

echo "127.0.0.1 localhost echo.bench echoall.bench hix.bench" > "$work/hosts"
"$root/examples/gateway/start-gateway.sh" --bin "$bin" --dir "$gw" --proxy-port 0 --icap-port 0 \
    --hosts "$work/hosts" > /dev/null
# shellcheck disable=SC1091
. "$gw/ports.env"
# The second c-icap (echo-all): the first one's configuration with its own port and folder.
port2=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$gw/c-icap-2/tmp"
sed -e "s|$gw/c-icap-1/|$gw/c-icap-2/|g" -e "s|^Port .*|Port 127.0.0.1:$port2|" \
    "$gw/c-icap-1/c-icap.conf" > "$gw/c-icap-2/c-icap.conf"
echo "echo.PreviewSize 0" >> "$gw/c-icap-2/c-icap.conf"
if [ "$(id -u)" = 0 ]; then chown -R nobody:"$(id -gn nobody)" "$gw/c-icap-2"; fi
echo "ICAP_PORT_2=$port2" >> "$gw/ports.env"
# The echo services beside the upload control, for requests to echo.bench and echoall.bench.
python3 - "$gw/squid/squid.conf" "$ICAP_PORT" "$port2" <<'PY'
import sys
path, port, port2 = sys.argv[1:]
lines = open(path).read().splitlines(True)
out = []
for line in lines:
    if line.startswith("adaptation_access hixgate allow all"):
        for name, p in (("echo", port), ("echoall", port2)):
            out.append("icap_service %s reqmod_precache icap://127.0.0.1:%s/echo bypass=0\n" % (name, p))
            out.append("acl bench_%s dstdomain %s.bench\n" % (name, name))
            out.append("adaptation_access %s allow bench_%s\n" % (name, name))
            out.append("adaptation_access %s deny all\n" % name)
            out.append("adaptation_access hixgate deny bench_%s\n" % name)
    out.append(line)
open(path, "w").write("".join(out))
PY
stopped() { [ ! -r "/proc/$1/stat" ] || sed 's/.*) //' "/proc/$1/stat" | grep -q '^Z'; }
# c-icap again at DebugLevel 2 (both): the service's timing lines.
kill "$ICAP_PID_1"
while ! stopped "$ICAP_PID_1"; do sleep 0.1; done
sed -i 's/^DebugLevel .*/DebugLevel 2/' "$gw/c-icap-1/c-icap.conf" "$gw/c-icap-2/c-icap.conf"
sed -i '/^ICAP_PID_1=/d' "$gw/ports.env"
"$root/examples/gateway/start-gateway.sh" --dir "$gw" --start-only icap
"$root/examples/gateway/start-gateway.sh" --dir "$gw" --start-only icap-2
kill "$SQUID_PID"
while ! stopped "$SQUID_PID"; do sleep 0.1; done
"$root/examples/gateway/start-gateway.sh" --dir "$gw" --start-only squid

python3 - "$work" "$root/examples/files/notes.txt" <<'PY'
import os, random, sys
work, notes = sys.argv[1:]
def multipart(name, data):
    b = "----benchBoundary"
    return (("--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
             "Content-Type: application/octet-stream\r\n\r\n" % (b, name)).encode() + data +
            ("\r\n--%s--\r\n" % b).encode())
small = open(notes, "rb").read()
small = (small * 8)[:1024 - len(multipart("notes.txt", b""))]
open(os.path.join(work, "1k.body"), "wb").write(multipart("notes.txt", small))
open(os.path.join(work, "1m.body"), "wb").write(multipart("video.bin", random.Random(7).randbytes(1 << 20)))
PY

# wrk_run TARGET SITE BODY CONNECTIONS -> requests per second (fails on any non-2xx answer)
wrk_run() {
  local target=$1 site=$2 body=$3 connections=$4 threads out
  threads=$(( connections < 4 ? connections : 4 ))
  out=$(BENCH_URL="http://$site:$origin_port/upload" BENCH_HOST="$site:$origin_port" BENCH_BODY="$work/$body" \
        BENCH_TYPE="multipart/form-data; boundary=----benchBoundary" \
        wrk -t "$threads" -c "$connections" -d "${seconds}s" -s "$root/bench/gateway/upload.lua" "http://$target/")
  if ! grep -q "non2xx=0 errors=0" <<< "$out"; then
    echo "run against $site through $target had failures:" >&2; echo "$out" >&2; exit 1
  fi
  awk '/^Requests\/sec:/ {print $2}' <<< "$out"
}

proxy=127.0.0.1:$PROXY_PORT
direct=127.0.0.1:$origin_port
declare -A results
for round in 1 2 3; do
  for body in 1k 1m; do
    for site in echo echoall hix direct; do
      if [ "$site" = direct ]; then t=$direct; s=127.0.0.1; else t=$proxy; s=$site.bench; fi
      results[$body-c1-$site]+="$(wrk_run "$t" "$s" "$body.body" 1) "
    done
  done
  for site in echo echoall hix direct; do
    if [ "$site" = direct ]; then t=$direct; s=127.0.0.1; else t=$proxy; s=$site.bench; fi
    results[1k-c32-$site]+="$(wrk_run "$t" "$s" 1k.body 32) "
  done
done

python3 - "$gw/c-icap-1/server.log" <<PY
import re, statistics, sys
r = {$(for k in "${!results[@]}"; do printf '"%s": [%s], ' "$k" "$(echo ${results[$k]} | tr ' ' ',')"; done)}
m = {k: statistics.median(v) for k, v in r.items()}
print("median of 3 runs of ${seconds} s; wrk through Squid to hixgate / c-icap echo (as shipped: every second")
print("request 204 after its preview) / echo-all (the same, every body echoed), and straight to the origin")
print("%-31s %9s %9s %9s %9s %9s %9s %9s" % ("case", "hixgate", "echo", "echo-all", "direct", "hix/echo", "hix/all",
                                            "hix/dir"))
for body, label in (("1k", "1 KiB upload, round trip (ms)"), ("1m", "1 MiB upload, round trip (ms)")):
    hix, echo, echoall, direct = (1000.0 / m["%s-c1-%s" % (body, s)] for s in ("hix", "echo", "echoall", "direct"))
    print("%-31s %9.3f %9.3f %9.3f %9.3f %9.2f %9.2f %9.2f" % (label, hix, echo, echoall, direct, hix / echo,
                                                              hix / echoall, hix / direct))
hix, echo, echoall, direct = (m["1k-c32-%s" % s] for s in ("hix", "echo", "echoall", "direct"))
print("%-31s %9.0f %9.0f %9.0f %9.0f %9.2f %9.2f %9.2f" % ("1 KiB, 32 connections (req/s)", hix, echo, echoall,
                                                          direct, hix / echo, hix / echoall, hix / direct))

# Where a 1 MiB round trip through hixgate goes: the service's timing lines (microseconds).
timing = re.compile(r"hixgate: timing: 1048[0-9]{3} body bytes, received in ([0-9]+) us, "
                    r"decided in ([0-9]+) us, sent back in ([0-9]+) us")
rows = [tuple(int(x) / 1000.0 for x in t.groups()) for t in map(timing.search, open(sys.argv[1])) if t]
if not rows:
    sys.exit("no timing lines from hixgate in %s" % sys.argv[1])
received, decided, sent = (statistics.median(col) for col in zip(*rows))
hix, echo, echoall = (1000.0 / m["1m-c1-%s" % s] for s in ("hix", "echo", "echoall"))
print()
print("1 MiB through hixgate, medians of %d requests (ms):" % len(rows))
print("  body in, Squid -> service, first to last byte       %7.3f" % received)
print("  decision (the module, MD5 of the file's ranges)     %7.3f" % decided)
print("  body back, service -> Squid, written                %7.3f" % sent)
print("  hixgate's round trip less the decision              %7.3f   (echo: %.3f, echo-all: %.3f)"
      % (hix - decided, echo, echoall))
for name, base in (("echo", echo), ("echo-all", echoall)):
    need = 1.3 * base - (hix - decided)
    if hix <= 1.3 * base:
        verdict = "1.3 x met (%.2f)" % (hix / base)
    elif need <= 0:
        verdict = "1.3 x not met (%.2f): the transfers alone take longer" % (hix / base)
    else:
        verdict = ("1.3 x not met (%.2f): 1.3 x %s = %.3f ms leaves the decision %.3f ms, %.1f x faster than it is; "
                   "the decision is %.2f x %s's round trip, begins once the last byte is in, and no byte may go "
                   "back before it" % (hix / base, name, 1.3 * base, need, decided / need, decided / base, name))
    print("  against %s: %s" % (name, verdict))
PY
