#!/usr/bin/env bash
# `webupload-host decide` over a folder of 10,000 copies of one small captured upload,
# against a plain program doing the same job over the same folder (`peer decide`,
# bench/peer/decide.go) and against the module's own time for the same request
# (bench_cli_deliver), all in the same run on the same demo agent.
#
#   bench/cli/decide-10k.sh [--count N] [--smoke] [BUILD_FOLDER]   (default build-native)
#
# Quote figures from a Release build (cmake -G Ninja -S . -B build-rel
# -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel -j4; then the script with build-rel).
# Needs golang-go (the peer is built into BUILD_FOLDER/peer by bench/peer/build.sh) and python3.
#
# Two request shapes, a folder of COUNT copies each: examples/requests/01-multipart.http
# (notes.txt, allowed: the engine clears it) and 02-sensitive.http (payroll-2026.csv, the
# demo's registered document: forbidden, with its record, log lines and pop-up). Each side
# runs twice per shape, interleaved: "cold" after the request files, the programs and
# their libraries were dropped from the page cache (sync, then POSIX_FADV_DONTNEED; the
# kernel's directory and inode caches are left as they are, since they cannot be dropped
# without touching the whole shared machine), then "warm" straight after. A time is the
# whole process, start to end (decide's host set-up and module load, the peer's start),
# divided by COUNT: wall-clock, and processor time (user + system). The peer runs with
# GOMAXPROCS=1: the job is sequential, as decide's is, and Go's default of a processor per
# core (its collector and timers on other threads) makes the same peer about a quarter
# slower in wall-clock time and three times dearer in processor time here; the faster peer
# is the one compared.
#
# What each side does per request:
#   decide  (the demo agent, its debug capture off as in service) stats each folder entry,
#           opens, reads and closes the file; delivers it to the module as the host does:
#           the module parses the request and its multipart body, applies the size limit
#           and the white list, MD5s the file (the engine's first-1 KiB digest: the whole
#           file for these files of under 1 KiB), asks the engine (which stats its fingerprint database each time),
#           writes its log lines (about five at level 30, one write to the host's open log
#           file) and one audit record (one write to the open report file); a forbidden
#           upload also composes the pop-up (one record in the pop-up file); decide then
#           prints one table line (buffered standard output).
#   peer    stats each folder entry, reads each file whole (os.ReadFile), parses it with
#           net/http ReadRequest and mime/multipart (streamed), MD5s each file part as it
#           reads it, applies the same 1 MiB limit and white-list host test (both cheap),
#           compares the digest with the MD5 of examples/files/payroll-2026.csv (the file
#           the demo registers in its engine), writes one JSON audit record (one write to
#           its open report file), its log lines (one per file and one for the verdict, one
#           write to its open log file) and one table line (buffered standard output).
#   The peer does not: load or check an engine, ask an engine in another library, stat a
#   database, show or record a pop-up, convert its log text to UTF-16 and back, read
#   octet-stream or webmail uploads, decode coded content, bound any hostile amount of
#   work (the request shapes here need none of that).
#
# Prints per shape and run the times per request of both and the ratios decide / peer
# (the target: wall-clock at most 2), then the module's own time per request
# (bench_cli_deliver on the same demo agent) and the ratio decide (warm) / module. Both
# sides must print COUNT lines of the expected verdict and add COUNT audit records, or the
# script fails. The exit status is 1 when a wall-clock ratio decide / peer is above 2
# (--smoke: 40 requests, no target: a check that the script still runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
count=10000
smoke=0
build=$root/build-native
while [ $# -gt 0 ]; do
  case $1 in
    --count) count=${2:?--count N}; shift 2 ;;
    --smoke) smoke=1; count=40; shift ;;
    -*) echo "usage: $0 [--count N] [--smoke] [BUILD_FOLDER]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
build=$(cd "$build" && pwd)
bin=$build/bin
work=$build/bench-cli-10k
[ "$smoke" = 1 ] && work=$build/bench-cli-smoke
sensitive=$root/examples/files/payroll-2026.csv

peer=$("$root/bench/peer/build.sh" "$build")
rm -rf "$work"
mkdir -p "$work"
python3 - "$work" "$count" "$root/examples/requests/01-multipart.http" "$root/examples/requests/02-sensitive.http" <<'PY'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
for shape, request in (("allowed", sys.argv[3]), ("forbidden", sys.argv[4])):
    data = open(request, "rb").read()
    folder = os.path.join(work, shape)
    os.mkdir(folder)
    for i in range(1, count + 1):
        with open(os.path.join(folder, "%05d.http" % i), "wb") as f:
            f.write(data)
PY
demo=$work/demo
bash "$root/examples/demo/layout.sh" "$bin" "$demo" > /dev/null
# The demo captures every upload for debugging; an agent in service does not (the peer has
# no such thing): off, and the capture folder is the demo's own.
sed -i 's/^Mode=[0-9]*/Mode=0/' "$demo/agent/hix/HixWebUploadFileCtrl.ini"
export HIX_COMMON_APPDATA=$demo/programdata
config=$demo/host-config.json
report=$demo/logs/reports.jsonl

# Drops the request files of a shape and both programs with their libraries from the page cache.
drop_cache() {
  python3 - "$work/$1" "$bin" "$demo/agent" "$peer" <<'PY'
import os, sys
os.sync()  # pages still to be written back cannot be dropped
files = []
for top in sys.argv[1:]:
    if os.path.isfile(top):
        files.append(top)
        continue
    for folder, _, names in os.walk(top):
        files += [os.path.join(folder, n) for n in names]
for path in files:
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        continue
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
PY
}

lines() { [ -f "$1" ] && wc -l < "$1" || echo 0; }

# run SIDE SHAPE RUN: times one side over one shape's folder; prints the wall-clock and
# the processor (user + system) time per request, in ns.
run() {
  local side=$1 shape=$2 label=$3 out=$work/$1-$2-$3.txt records_file before got records
  local TIMEFORMAT='%3R %3U %3S'
  if [ "$side" = decide ]; then records_file=$report; else records_file=$work/peer-reports.jsonl; fi
  before=$(lines "$records_file")
  if [ "$side" = decide ]; then
    { time "$bin/webupload-host" --config "$config" decide --no-progress "$work/$shape" > "$out"; } 2> "$out.time"
  else
    { time GOMAXPROCS=1 "$peer" decide -sensitive "$sensitive" -max-mb 1 -white-host intranet.example.com \
        -report "$work/peer-reports.jsonl" -log "$work/peer.log" "$work/$shape" > "$out" 2> "$out.err"; } 2> "$out.time"
  fi
  got=$(awk -v v="$shape" '$2 == v' "$out" | wc -l)
  records=$(( $(lines "$records_file") - before ))
  if [ "$got" -ne "$count" ] || [ "$records" -ne "$count" ]; then
    echo "$side over $shape ($label): $got of $count requests $shape, $records audit records (see $out)" >&2
    exit 1
  fi
  awk -v n="$count" '{ printf "%d %d\n", $1 * 1e9 / n, ($2 + $3) * 1e9 / n }' "$out.time"
}

us() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1000 }'; }

echo "$count requests per shape; decide: $bin/webupload-host; peer: $peer"
printf '%-10s %-5s | %-21s | %-21s | %s\n' "" "" "decide us/request" "peer us/request" "decide / peer"
printf '%-10s %-5s | %10s %10s | %10s %10s | %6s %6s\n' shape run wall cpu wall cpu wall cpu
worst=0
declare -A warm
for shape in allowed forbidden; do
  for label in cold warm; do
    if [ "$label" = cold ]; then drop_cache "$shape"; fi
    times=$(run decide "$shape" "$label")
    read -r dw dc <<< "$times"
    if [ "$label" = cold ]; then drop_cache "$shape"; fi
    times=$(run peer "$shape" "$label")
    read -r pw pc <<< "$times"
    ratio=$(awk -v d="$dw" -v p="$pw" 'BEGIN { printf "%.2f", d / p }')
    worst=$(awk -v a="$worst" -v b="$ratio" 'BEGIN { print (b > a ? b : a) }')
    if [ "$label" = warm ]; then warm[$shape]=$dw; fi
    printf '%-10s %-5s | %10s %10s | %10s %10s | %6s %6s\n' "$shape" "$label" "$(us "$dw")" "$(us "$dc")" \
        "$(us "$pw")" "$(us "$pc")" "$ratio" "$(awk -v d="$dc" -v p="$pc" 'BEGIN { printf "%.2f", d / p }')"
  done
done

# The module alone, on the same demo agent (its records go to the same files). Standard
# output, where the framework writes each pop-up's window description, goes nowhere, as
# decide sends it by default; the figures are read from the benchmark's own file.
for shape in allowed forbidden; do
  request=$root/examples/requests/01-multipart.http
  [ "$shape" = forbidden ] && request=$root/examples/requests/02-sensitive.http
  if ! "$bin/bench_cli_deliver" "$request" "$config" --benchmark_out="$work/bench-$shape.json" \
       --benchmark_out_format=json > /dev/null 2> "$work/bench-$shape.err"; then
    cat "$work/bench-$shape.err" >&2
    exit 1
  fi
  module_us=$(python3 -c 'import json, sys
b = [r for r in json.load(open(sys.argv[1]))["benchmarks"] if r["name"].startswith("BM_DeliverSmallUpload")][0]
assert b["time_unit"] == "us"
print(b["real_time"])' "$work/bench-$shape.json")
  awk -v s="$shape" -v d="${warm[$shape]}" -v m="$module_us" \
      'BEGIN { printf "%-10s module alone %.1f us/request; decide (warm) / module: %.2f\n", s, m, (d / 1000) / m }'
done

if [ "$smoke" = 1 ]; then
  echo "smoke run: figures not checked"
  exit 0
fi
if awk -v w="$worst" 'BEGIN { exit !(w <= 2.0) }'; then
  echo "decide / peer <= 2: yes (max $worst)"
else
  echo "decide / peer <= 2: NO (max $worst)"
  exit 1
fi
