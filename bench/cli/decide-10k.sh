#!/usr/bin/env bash
# `decide` over a folder of 10,000 copies of one small captured upload, against the
# module's own time for the same request (bench_cli_deliver), on the demo agent's host.
#
#   bench/cli/decide-10k.sh [build folder]     (a Release build gives the figures to quote)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-native}
bin=$build/bin
request=$root/examples/requests/01-multipart.http
work=$build/bench-cli-10k
count=10000

rm -rf "$work"
mkdir -p "$work/requests"
for i in $(seq -w 1 $count); do cp "$request" "$work/requests/$i.http"; done
bash "$root/examples/demo/layout.sh" "$bin" "$work/demo" > /dev/null

start=$(date +%s%N)
"$bin/webupload-host" --config "$work/demo/host-config.json" decide --no-progress "$work/requests" > "$work/decisions.txt"
end=$(date +%s%N)
decided=$(grep -c ' allowed ' "$work/decisions.txt" || true)
per=$(( (end - start) / count ))
echo "decide: $count requests ($decided allowed) in $(( (end - start) / 1000000 )) ms: $(( per / 1000 )).$(( per % 1000 / 100 )) us per request"

"$bin/bench_cli_deliver" "$request" --benchmark_format=console | tee "$work/bench.txt"
module_us=$(awk '/^BM_DeliverSmallUpload/ { print $2 }' "$work/bench.txt")
awk -v per="$per" -v m="$module_us" 'BEGIN { printf "ratio decide / module: %.2f\n", (per / 1000) / m }'
