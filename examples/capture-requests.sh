#!/usr/bin/env bash
# Regenerates examples/requests/*.http: each file is one request as curl sent it, recorded
# byte for byte by `webupload-host capture` on a loopback port. The host names in the
# requests are real names (curl --connect-to sends them to the loopback listener).
#
#   examples/capture-requests.sh [path/to/webupload-host]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
host_cmd=${1:-${WEBUPLOAD_HOST:-$here/../build-native/bin/webupload-host}}
files=$here/files
out=$here/requests
work=$(mktemp -d)
trap 'kill "${listener:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The large file: 1.1 MiB, above the demo's 1 MiB limit. Repetitive, so it packs small.
awk 'BEGIN { for (i = 0; i < 16384; i++) printf "frame %06d: 0123456789abcdef0123456789abcdef0123456789abcdef0123456\n", i }' \
    > "$work/camera-roll.mov"
# Body of the webmail data request: the service's 364-byte preamble, then the file bytes.
{ printf 'FTNUP1'; head -c 358 /dev/zero | tr '\0' '.'; cat "$files/payroll-2026.csv"; } > "$work/ftn-chunk.bin"

names=(
  01-multipart
  02-sensitive
  03-large-file
  04-white-listed
  05-octet-stream-put
  06-two-files
  07-webmail-create
  08-webmail-data
  09-get
)

"$host_cmd" capture --listen 127.0.0.1:0 --dir "$work" --count ${#names[@]} --port-file "$work/port" &
listener=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
c() { curl -sS -o /dev/null --connect-to "::127.0.0.1:$port" "$@"; }

c -F "file=@$files/notes.txt" http://files.example.com/upload
c -F "file=@$files/payroll-2026.csv" http://files.example.com/upload
c -F "file=@$work/camera-roll.mov" http://files.example.com/upload
c -F "file=@$files/payroll-2026.csv" http://intranet.example.com/share/upload
c -T "$files/notes.txt" -H "Content-Type: application/octet-stream" http://dav.example.com/home/notes.txt
c -F "first=@$files/notes.txt" -F "second=@$files/payroll-2026.csv" http://files.example.com/upload
c -d "uin=10001&type=1" "http://mail.example.test/cgi-bin/ftnCreatefile?path=payroll-2026.csv&size=334"
c --data-binary "@$work/ftn-chunk.bin" -H "Content-Type: application/octet-stream" \
  http://upload.mail.example.test/ftn/upload?ticket=7f3a
c http://files.example.com/index.html

wait "$listener"
listener=
mkdir -p "$out"
i=1
for name in "${names[@]}"; do
  mv "$work/$(printf %03d $i).http" "$out/$name.http"
  i=$((i + 1))
done
ls -l "$out"
