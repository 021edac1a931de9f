#!/usr/bin/env bash
# make demo: installs what is missing, builds natively, lays out a demo agent in the build
# tree and decides the example requests with webupload-host.
#
#   scripts/demo.sh [build folder]        (default: build-native)
#
# Environment: JOBS (parallel build jobs, default: the number of processors) and CONFIG (build
# type, default RelWithDebInfo), as the Makefile passes them. Only the packages of the native
# build are installed (scripts/install-deps.sh --profile demo).
#
# The demo agent (<build>/demo):
#   agent/                       the agent's program folder
#     dlp/x86/Kestrum.dll        the content engine, its SHA-256 pinned in host-config.json
#     dlp/x86/Kestrum.db         its fingerprint database: examples/files/payroll-2026.csv
#                                registered as sensitive
#     hix/HixWebUploadFileCtrl.ini   the module's settings (debug capture, webmail hosts)
#   logsettings/dslog.dat        the module log's settings
#   host-config.json             the host configuration (from examples/demo/)
#   logs/host.log                every line the module logged
#   logs/reports.jsonl           the audit records, one per decided request
#   logs/popups.jsonl            the pop-up windows the module asked for
#   programdata/Norlund Vastra/LOG/HixWebUploadFileCtrl/   debug captures (Mode=1)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-native}
case $build in /*) ;; *) build=$root/$build ;; esac

say() { printf '== %s\n' "$*"; }

say "1/4 packages"
if [ -x "$root/scripts/install-deps.sh" ]; then
  "$root/scripts/install-deps.sh" --profile demo
fi
echo "all packages of the native build present"

say "2/4 build (native, $build; the first time takes a few minutes, log: $build/demo-build.log)"
mkdir -p "$build"
jobs=${JOBS:-$(nproc)}
# Configured again when the build type changed (the same record as the Makefile's).
settings="-DCMAKE_BUILD_TYPE=${CONFIG:-RelWithDebInfo}"
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/hix-configure.txt" 2>/dev/null)" != "$settings" ]; then
  # shellcheck disable=SC2086
  cmake -G Ninja -S "$root" -B "$build" $settings > "$build/demo-configure.log" 2>&1 ||
    { cat "$build/demo-configure.log"; exit 1; }
  printf '%s\n' "$settings" > "$build/hix-configure.txt"
fi
cmake --build "$build" -j "$jobs" --target webupload-host > "$build/demo-build.log" 2>&1 ||
  { tail -40 "$build/demo-build.log"; exit 1; }
echo "built webupload-host, the module, the host framework and the engine"

bin=$build/bin
demo=$build/demo
say "3/4 demo agent ($demo)"
"$root/examples/demo/layout.sh" "$bin" "$demo"

echo
say "4/4 decide examples/requests/"
echo "policy: files above 1 MiB forbidden; intranet.example.com white-listed; everything else"
echo "asked of the engine; a pop-up for every refusal. Each request comes from 198.51.100.20:80."
echo
export HIX_COMMON_APPDATA=$demo/programdata
"$bin/webupload-host" --config "$demo/host-config.json" decide "$root/examples/requests"
echo
echo "VERDICT is the module's answer to the host (allowed 1, forbidden 2, not handled 0);"
echo "FILES and REASON are what it logged while deciding (from logs/host.log)."

echo
"$bin/webupload-host" --config "$demo/host-config.json" report
captures=$(ls "$demo/programdata/Norlund Vastra/LOG/HixWebUploadFileCtrl" 2>/dev/null | wc -l)
echo
echo "module log   $demo/logs/host.log"
echo "pop-ups      $demo/logs/popups.jsonl"
echo "captures     $captures files in $demo/programdata/Norlund Vastra/LOG/HixWebUploadFileCtrl/"
echo "next         $bin/webupload-host serve --listen 127.0.0.1:8080   (then open it in a browser)"
