#!/usr/bin/env bash
# Lays out the demo agent folder from examples/ (see scripts/demo.sh for what goes where).
# Used by make demo and by the demo check in the tests.
#
#   examples/demo/layout.sh BIN_FOLDER DEMO_FOLDER
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:?bin folder}
demo=${2:?demo folder}

rm -rf "$demo"
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
mkdir -p "$demo/agent/dlp/x86" "$demo/agent/hix" "$demo/logsettings" "$demo/logs" \
         "$demo/programdata/Norlund Vastra/LOG/HixWebUploadFileCtrl"
cp "$bin/Kestrum.dll" "$demo/agent/dlp/x86/Kestrum.dll"
# The Windows build's command runs under wine (HIX_HOST_RUN may name another launcher).
if [ -f "$bin/webupload-host.exe" ]; then
  run=${HIX_HOST_RUN:-"$root/scripts/wine-run --prefix $bin/../wineprefix"}
  host_cmd="$bin/webupload-host.exe"
else
  run=${HIX_HOST_RUN:-}
  host_cmd="$bin/webupload-host"
fi
cp "$root/examples/demo/HixWebUploadFileCtrl.ini" "$demo/agent/hix/HixWebUploadFileCtrl.ini"
cp "$root/examples/demo/dslog.dat" "$demo/logsettings/dslog.dat"

sha=$(sha256sum "$demo/agent/dlp/x86/Kestrum.dll" | cut -d' ' -f1)
sed -e "s|@DEMO@|$demo|g" -e "s|@ENGINE_SHA256@|$sha|g" \
    "$root/examples/demo/host-config.template.json" > "$demo/host-config.json"

$run "$host_cmd" --config "$demo/host-config.json" fingerprint add "$root/examples/files/payroll-2026.csv" > /dev/null
echo "program folder   $demo/agent (engine SHA-256 ${sha:0:16}... pinned)"
echo "sensitive        payroll-2026.csv registered in dlp/x86/Kestrum.db"
echo "settings         hix/HixWebUploadFileCtrl.ini (captures on), logsettings/dslog.dat (level 30)"
