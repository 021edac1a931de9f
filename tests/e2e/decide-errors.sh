#!/usr/bin/env bash
# webupload-host decide when something is wrong: one line on standard error and a non-zero
# status, and every request that could be decided still decided and reported.
#
#   decide-errors.sh BIN_FOLDER SOURCE_FOLDER WORK_FOLDER
set -uo pipefail
bin=${1:?}; src=${2:?}; work=${3:?}
rm -rf "$work"; mkdir -p "$work"
bash "$src/examples/demo/layout.sh" "$bin" "$work/demo" > /dev/null || exit 1
export HIX_COMMON_APPDATA=$work/demo/programdata
host=$bin/webupload-host
cfg=$work/demo/host-config.json
req=$src/examples/requests
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS ERRLINE-PATTERN -- command...: status, and exactly one stderr line matching.
expect() {
  local status=$1 pattern=$2; shift 3
  "$@" > "$work/out" 2> "$work/err"
  local got=$?
  [ "$got" = "$status" ] || fail "$* exited $got, wanted $status"
  local lines; lines=$(wc -l < "$work/err")
  if [ -n "$pattern" ]; then
    [ "$lines" = 1 ] || fail "$*: $lines lines on standard error, wanted 1: $(cat "$work/err")"
    grep -Eq "$pattern" "$work/err" || fail "$*: standard error '$(cat "$work/err")' lacks /$pattern/"
  fi
}

echo '{"folders": ' > "$work/broken.json"
expect 1 '^webupload-host decide: bad host configuration .*broken.json' -- "$host" --config "$work/broken.json" decide "$req"
expect 1 '^webupload-host decide: cannot read the host configuration .*missing.json' -- "$host" --config "$work/missing.json" decide "$req"
expect 2 '^webupload-host decide: --remote wants ADDR:PORT' -- "$host" --config "$cfg" decide --remote 10.0.0.1 "$req"
expect 2 '^webupload-host decide: unknown option --jsn' -- "$host" --config "$cfg" decide --jsn "$req"
expect 2 'option --listen does not apply' -- "$host" --config "$cfg" decide --listen 127.0.0.1:1 "$req"
[ -s "$work/demo/logs/reports.jsonl" ] && fail "a refused command left report records"

# An unreadable file between two uploads: both uploads decided and reported, status 1.
expect 1 '^webupload-host decide: cannot read .*no-such.http: No such file or directory$' -- \
  "$host" --config "$cfg" decide "$req/01-multipart.http" "$work/no-such.http" "$req/02-sensitive.http"
grep -q '^01-multipart.http .* allowed ' "$work/out" || fail "01 not decided: $(cat "$work/out")"
grep -q '^02-sensitive.http .* forbidden ' "$work/out" || fail "02 not decided: $(cat "$work/out")"
records=$(grep -c web_upload_log "$work/demo/logs/reports.jsonl")
[ "$records" = 2 ] || fail "$records report records, wanted 2"

# Bad files and odd operands: one clear line each, no crash and no hang.
python3 -c 'print("{\"folders\": " + "[" * 100000 + "]" * 100000 + "}")' > "$work/deep.json"
expect 1 '^webupload-host decide: bad host configuration .*deep.json: ' -- timeout 20 "$host" --config "$work/deep.json" decide "$req"
python3 - "$cfg" "$work/wrong-type.json" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
c["settings"]["client_management"]["net_protection.enabled"] = "true"
json.dump(c, open(sys.argv[2], "w"))
PY
expect 1 'member "settings/client_management/net_protection.enabled" must be true or false' -- \
  "$host" --config "$work/wrong-type.json" decide "$req"
mkfifo "$work/fifo.http" "$work/fifo.json"
expect 1 '^webupload-host decide: cannot read .*fifo.http: not a regular file$' -- \
  timeout 20 "$host" --config "$cfg" decide "$work/fifo.http"
expect 1 'fifo.json: not a regular file' -- timeout 20 "$host" --config "$work/fifo.json" decide "$req"
ini=$work/demo/agent/hix/HixWebUploadFileCtrl.ini
mv "$ini" "$ini.saved" && mkfifo "$ini"
expect 1 'HixWebUploadFileCtrl.ini: not a regular file' -- timeout 20 "$host" --config "$cfg" decide "$req"
rm -f "$ini" && mv "$ini.saved" "$ini"

# Names from requests cannot forge a row or drive the terminal, in decide nor in report.
printf -- '--b\r\nContent-Disposition: form-data; name="f"; filename="x\nforged.txt  allowed\033[2J.txt"\r\n\r\nhello\r\n--b--\r\n' > "$work/body"
{ printf 'POST /up HTTP/1.1\r\nHost: h\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: %d\r\n\r\n' \
    "$(wc -c < "$work/body")"; cat "$work/body"; } > "$work/hostile.http"
: > "$work/demo/logs/reports.jsonl"
"$host" --config "$cfg" decide "$work/hostile.http" > "$work/out" 2> "$work/err"
[ "$(wc -l < "$work/out")" = 2 ] || fail "a hostile name made $(wc -l < "$work/out") lines: $(cat -v "$work/out")"
grep -q $'\033' "$work/out" && fail "decide printed an escape character"
"$host" --config "$cfg" report > "$work/out" 2> "$work/err"
[ "$(wc -l < "$work/out")" = 2 ] || fail "report printed $(wc -l < "$work/out") lines: $(cat -v "$work/out")"
grep -q $'\033' "$work/out" && fail "report printed an escape character"

# Another library put in the place of the engine between its check and its load (the
# framework's test hook renames it right after the check): the module loads the file it
# held open and checked, so the command goes on with the pinned engine.
engine=$work/demo/agent/dlp/x86/Kestrum.dll
cp "$engine" "$work/engine.saved"
cp "$engine" "$work/other.dll" && printf 'not the pinned engine' >> "$work/other.dll"
python3 - "$cfg" "$work/swap.json" "$work/other.dll" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
c["signature"]["replaceAfterCheck"] = sys.argv[3]
json.dump(c, open(sys.argv[2], "w"))
PY
expect 0 '' -- "$host" --config "$work/swap.json" decide "$req"
grep -q 'is not the file whose signature was checked' "$work/err" && fail "the engine loaded is not the one checked"
grep -Eq '^02-sensitive.http +forbidden .*sentCount_1K:0' "$work/out" || fail "the checked engine did not decide: $(cat "$work/out")"
cp "$work/engine.saved" "$engine"

# Every subcommand answers --help with its usage.
for sub in decide serve fingerprint report capture; do
  "$host" "$sub" --help | head -1 | grep -q "^usage: webupload-host .*$sub" || fail "$sub --help"
done

if [ $failures = 0 ]; then echo "decide errors: all as expected"; else exit 1; fi
