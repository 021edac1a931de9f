#!/usr/bin/env bash
# Runs the demo's requests (examples/requests/) on a fresh demo agent and compares the
# verdicts, files, reasons and pop-up texts (decide --json) and the report records with
# the expected ones beside this script. HIX_UPDATE_GOLDEN=1 rewrites the expected files.
#
#   check-demo.sh BIN_FOLDER SOURCE_FOLDER WORK_FOLDER
set -euo pipefail

bin=${1:?bin folder}
src=${2:?source folder}
work=${3:?work folder}
here=$(cd "$(dirname "$0")" && pwd)
demo=$work/demo

rm -rf "$work"
mkdir -p "$work"
bash "$src/examples/demo/layout.sh" "$bin" "$demo" > "$work/layout.out"
export HIX_COMMON_APPDATA=$demo/programdata
if [ -f "$bin/webupload-host.exe" ]; then
  # The Windows build: the 32-bit command and module under wine. The capture folder is
  # the wine prefix's own common application-data folder, shared with other tests, so
  # captures are compared on the native build only.
  cmd=("$src/scripts/wine-run" --prefix "$bin/../wineprefix" "$bin/webupload-host.exe" --config "$demo/host-config.json")
  windows=yes
else
  cmd=("$bin/webupload-host" --config "$demo/host-config.json")
  windows=no
fi

"${cmd[@]}" decide --json "$src/examples/requests" > "$work/decisions.jsonl"
# The record times vary; the rest does not.
"${cmd[@]}" report | sed -E -e 's|^report file .*: |report file: |' \
    -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/' > "$work/report.txt"
# Debug capture mode 1: every multipart or octet-stream POST/PUT, byte for byte; each
# capture is named with the request file it equals.
captures="$demo/programdata/Norlund Vastra/LOG/HixWebUploadFileCtrl"
: > "$work/captures.txt"
[ $windows = yes ] && cp "$here/expected-captures.txt" "$work/captures.txt"
[ $windows = yes ] || for c in $(ls "$captures" | sort -t_ -k3 -n); do
  same="(no request file)"
  for r in "$src"/examples/requests/*; do
    if cmp -s "$captures/$c" "$r"; then same=$(basename "$r"); break; fi
  done
  echo "$(echo "$c" | sed -E 's/^http_[0-9]+_/http_PID_/') = $same" >> "$work/captures.txt"
done

if [ "${HIX_UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$work/decisions.jsonl" "$here/expected-decisions.jsonl"
  cp "$work/report.txt" "$here/expected-report.txt"
  cp "$work/captures.txt" "$here/expected-captures.txt"
  echo "expected files rewritten"
  exit 0
fi

status=0
for f in decisions.jsonl report.txt captures.txt; do
  expected=$here/expected-${f}
  if ! diff -u "$expected" "$work/$f"; then
    echo "demo check: $f differs from $(basename "$expected")" >&2
    status=1
  fi
done
[ $status = 0 ] && echo "demo check: verdicts, report records$([ $windows = yes ] || echo " and captures") as expected"
exit $status
